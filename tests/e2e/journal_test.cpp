// The journal of changes (KIVRA_JOURNAL): a line for each write-back that
// changed a user, with each field's old and new value and a password only
// as changed; a line for a new user; a line for a fatal end with its code;
// and a journal that cannot be written said once on row 22, the door going
// on and Users.Bbs written all the same.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <ctime>
#include <string>
#include <vector>

#include "tests/e2e/door_session.h"

namespace {

using Fixtures::MakeUser;

const UserRecord kAnn = MakeUser({.name = "ANN", .location = "OSLO", .password = "SECRET", .security = 10});
const UserRecord kBob = MakeUser({.name = "BOB", .location = "BERGEN", .security = 20});

std::string Lines(const std::string& text, std::vector<std::string>& lines) {
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find('\n', from);
        if (end == std::string::npos) return text.substr(from);   // an unfinished line
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return "";
}

// The line after its time stamp (2026-12-24T08:20:31Z and a blank), or
// "no stamp" when it does not start with one.
std::string AfterStamp(const std::string& line) {
    const std::string shape = "dddd-dd-ddTdd:dd:ddZ ";
    if (line.size() < shape.size()) return "no stamp";
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i])
            return "no stamp";
    return line.substr(shape.size());
}

TEST(Journal, EachChangeAndNewUserOneLineThePasswordNeverShown) {
    Fixtures::BbsFolder bbs({.users = {kAnn, kBob}, .exitInfo = DoorE2e::RemoteCaller(100)});
    const std::string journal = bbs.Path("kivra.journal");
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, {.args = {"1"}, .env = {{"KIVRA_JOURNAL", journal}}}));
    ASSERT_TRUE(E2e::RunScript(s, R"(
        expect line $prompt
        line "lTROMSO\r"
        expect line $prompt
        line "c777  "
        expect line $prompt
        line "pNEWPASS\r"
        expect line $prompt
        line ">"
        expect line $prompt
        line "@"
        expect line $prompt
        line "nNEWBIE12\r"
        expect line $prompt
        line ">"
        expect line $prompt
        line "q"
        expect exit 0
    )"));
    std::vector<std::string> lines;
    const std::string text = Fixtures::ReadFileBytes(journal);
    EXPECT_EQ(Lines(text, lines), "") << "the journal ends inside a line";
    ASSERT_EQ(lines.size(), 2u) << text;
    EXPECT_EQ(AfterStamp(lines[0]),
              R"(security 100 user 0 "ANN": Location "OSLO" -> "TROMSO", Password changed, Credit 0 -> 777)");
    EXPECT_EQ(AfterStamp(lines[1]), R"(security 100 user 2 "NEWBIE12": new user)");
    EXPECT_EQ(text.find("SECRET"), std::string::npos);
    EXPECT_EQ(text.find("NEWPASS"), std::string::npos);
}

// The time of a line's stamp in seconds since 1970, or -1 when the line
// does not start with a stamp.
std::time_t StampTime(const std::string& line) {
    if (AfterStamp(line) == "no stamp") return -1;
    std::tm t{};
    t.tm_year = std::stoi(line.substr(0, 4)) - 1900;
    t.tm_mon = std::stoi(line.substr(5, 2)) - 1;
    t.tm_mday = std::stoi(line.substr(8, 2));
    t.tm_hour = std::stoi(line.substr(11, 2));
    t.tm_min = std::stoi(line.substr(14, 2));
    t.tm_sec = std::stoi(line.substr(17, 2));
    return timegm(&t);
}

// A door on a node set to local time still stamps the time in UTC, the Z it
// writes: the stamp lies between the test's clock before the door started and
// after it ended, read in UTC. The time zone is 5:45 east of UTC, set for the
// door alone.
TEST(Journal, TheStampIsUtcInAnyTimeZone) {
    Fixtures::BbsFolder bbs({.users = {kAnn, kBob}, .exitInfo = DoorE2e::RemoteCaller(100)});
    const std::string journal = bbs.Path("kivra.journal");
    const std::time_t before = std::time(nullptr);
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(
        s, bbs, {.args = {"1"}, .env = {{"KIVRA_JOURNAL", journal}, {"TZ", "NPT-5:45"}}}));
    ASSERT_TRUE(E2e::RunScript(s, R"(
        expect line $prompt
        line "lTROMSO\r"
        expect line $prompt
        line ">"
        expect line $prompt
        line "q"
        expect exit 0
    )"));
    const std::time_t after = std::time(nullptr);
    std::vector<std::string> lines;
    Lines(Fixtures::ReadFileBytes(journal), lines);
    const std::string entry = R"(user 0 "ANN": Location "OSLO" -> "TROMSO")";
    std::size_t found = 0;
    for (const std::string& line : lines) {
        if (line.find(entry) == std::string::npos) continue;
        ++found;
        const std::time_t stamp = StampTime(line);
        EXPECT_GE(stamp, before) << line;
        EXPECT_LE(stamp, after) << line;
    }
    EXPECT_EQ(found, 1u) << "no one line holds " << entry;
}

TEST(Journal, AFatalEndIsJournalledWithItsCode) {
    Fixtures::BbsFolder bbs({.users = {kAnn, kBob}, .exitInfo = DoorE2e::RemoteCaller(100)});
    const std::string journal = bbs.Path("kivra.journal");
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, {.args = {"1"}, .env = {{"KIVRA_JOURNAL", journal}}}));
    ASSERT_TRUE(E2e::RunScript(s, "expect line $prompt\n"));
    ASSERT_EQ(std::remove(bbs.UsersPath().c_str()), 0);
    ASSERT_TRUE(E2e::RunScript(s, "line \">\"\nexpect exit 4\n"));
    std::vector<std::string> lines;
    Lines(Fixtures::ReadFileBytes(journal), lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(AfterStamp(lines[0]).rfind("security 100 ended, code 4: Users.Bbs Not found in path pointed to by "
                                         "Config.Ra",
                                         0),
              0u)
        << lines[0];
}

TEST(Journal, OneThatCannotBeWrittenIsSaidOnceAndTheDoorGoesOn) {
    Fixtures::BbsFolder bbs({.users = {kAnn, kBob}, .exitInfo = DoorE2e::RemoteCaller(100)});
    const std::string journal = bbs.Path("a folder");
    ASSERT_EQ(mkdir(journal.c_str(), 0755), 0);
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, {.args = {"1"}, .env = {{"KIVRA_JOURNAL", journal}}}));
    E2e::RunScript(s, R"(
        expect line $prompt
        line "lTROMSO\r"
        expect line $prompt
        line ">"
        expect line $prompt
        expect row line 22 "The journal cannot be written: the door goes on without it."
        line "lNARVIK\r"
        expect line $prompt
        line "<"
        expect line $prompt
        line "q"
        expect exit 0
        expect record 0 Location "TROMSO"
        expect record 1 Location "NARVIK"
    )");
    std::size_t said = 0;
    for (std::size_t at = 0; (at = s.process.lineBytes.find("The journal cannot", at)) != std::string::npos; ++at)
        ++said;
    EXPECT_EQ(said, 1u);
}

}  // namespace
