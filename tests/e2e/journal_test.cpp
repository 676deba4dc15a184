// The journal of changes (KIVRA_JOURNAL): a line for each write-back that
// changed a user, with each field's old and new value and a password only
// as changed; a line for a new user; a line for a fatal end with its code;
// and a journal that cannot be written said once on row 22, the door going
// on and Users.Bbs written all the same.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <string>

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

const std::string kStamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ security 100 )";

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
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(kStamp + R"(user 0 "ANN": Location "OSLO" -> "TROMSO", )"
                                                     R"(Password changed, Credit 0 -> 777)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(kStamp + R"(user 2 "NEWBIE12": new user)"))) << lines[1];
    EXPECT_EQ(text.find("SECRET"), std::string::npos);
    EXPECT_EQ(text.find("NEWPASS"), std::string::npos);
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
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(kStamp + "ended, code 4: Users.Bbs Not found in path pointed to by Config.Ra.*")))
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
