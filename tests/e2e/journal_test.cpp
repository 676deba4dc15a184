// The journal of changes (KIVRA_JOURNAL): a line for each write-back that
// changed a user, with each field's old and new value and a password only
// as changed; a line for a new user; a line for every end, its status and
// its message, a signal's end too; each line naming the node (the door's
// folder) and its port. A journal the door cannot write (a folder, a link,
// a FIFO nobody reads, a full pipe, a size limit, another program's lock
// held too long) is said once on row 22, the door going on and Users.Bbs
// written all the same, and no line is ever left torn or glued to another.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/door_session.h"

namespace {

using Fixtures::MakeUser;

const UserRecord kAnn = MakeUser({.name = "ANN", .location = "OSLO", .password = "SECRET", .security = 10});
const UserRecord kBob = MakeUser({.name = "BOB", .location = "BERGEN", .security = 20});
const char kJournalMessage[] = "The journal cannot be written: the door goes on without it.";
// Ann's location made TROMSO and written back by a move, then Q; and the
// journal's line of that edit.
const char kTromsoThenQuit[] = R"(
        expect line $prompt
        line "lTROMSO\r"
        expect line $prompt
        line ">"
        expect line $prompt
        line "q"
        expect exit 0
    )";
const std::string kTromsoEntry = R"(user 0 "ANN": Location "OSLO" -> "TROMSO")";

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

// The journal's lines after their stamps; a test fails on an unfinished one.
std::vector<std::string> Entries(const std::string& journal) {
    std::vector<std::string> lines;
    const std::string text = Fixtures::FileExists(journal) ? Fixtures::ReadFileBytes(journal) : "";
    EXPECT_EQ(Lines(text, lines), "") << "the journal ends inside a line";
    for (std::string& line : lines) line = AfterStamp(line);
    return lines;
}

// What every line of a node says before its entry.
std::string Node(const Fixtures::BbsFolder& bbs, const std::string& port = "1", const std::string& security = "100") {
    return "node " + bbs.Dir() + " port " + port + " security " + security + " ";
}

std::size_t Count(const std::string& bytes, const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = bytes.find(text, at)) != std::string::npos; at += text.size()) ++n;
    return n;
}

std::string UsersBytes(std::vector<UserRecord> users) {
    std::string bytes;
    for (const UserRecord& u : users) bytes += Fixtures::RecordBytes(u);
    return bytes;
}

UserRecord WithLocation(UserRecord u, const char* location) {
    u.Location.AssignPadded(location);
    return u;
}

E2e::DoorOptions Remote(const std::string& journal, const std::vector<std::string>& args = {"1"}) {
    return {.args = args, .env = {{"KIVRA_JOURNAL", journal}}};
}

TEST(Journal, EachChangeNewUserAndEndOneLineThePasswordNeverShown) {
    Fixtures::BbsFolder bbs({.users = {kAnn, kBob}, .exitInfo = DoorE2e::RemoteCaller(100)});
    const std::string journal = bbs.Path("kivra.journal");
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, Remote(journal)));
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
    const std::vector<std::string> lines = Entries(journal);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], Node(bbs) + R"(user 0 "ANN": Location "OSLO" -> "TROMSO", Password changed, Credit 0 -> 777)");
    EXPECT_EQ(lines[1], Node(bbs) + R"(user 2 "NEWBIE12": new user)");
    EXPECT_EQ(lines[2], Node(bbs) + "ended, code 0");
    const std::string text = Fixtures::ReadFileBytes(journal);
    EXPECT_EQ(text.find("SECRET"), std::string::npos);
    EXPECT_EQ(text.find("NEWPASS"), std::string::npos);
}

// A node folder whose name holds a blank, a quote or a backslash is written
// in double quotes, escaped as the record's texts are, so that the node is
// still one word of the line.
TEST(Journal, ANodeFolderThatCouldBeTakenForMoreWordsIsQuoted) {
    const struct {
        const char* folder;
        const char* quoted;  // the folder's name as the line has it
    } cases[] = {
        {"node 1", "node 1"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"back\\slash", "back\\\\slash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        Fixtures::TempFolder parent;
        const std::string nodeDir = parent.Path(c.folder);
        ASSERT_EQ(mkdir(nodeDir.c_str(), 0755), 0);
        Fixtures::BbsFolder bbs({.users = {kAnn, kBob}, .exitInfo = DoorE2e::RemoteCaller(100), .parent = nodeDir});
        const std::string journal = bbs.Path("kivra.journal");
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, Remote(journal)));
        ASSERT_TRUE(E2e::RunScript(s, "expect line $prompt\nline \"lTROMSO\\r\"\nexpect line $prompt\nline \"q\"\n"
                                      "expect exit 0\n"));
        const std::string below = bbs.Dir().substr(nodeDir.size());
        const std::string node = "node \"" + parent.dir + "/" + c.quoted + below + "\" port 1 security 100 ";
        EXPECT_EQ(Entries(journal), (std::vector<std::string>{node + kTromsoEntry,
                                                              node + "ended, code 0"}));
    }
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
    ASSERT_TRUE(E2e::RunScript(s, kTromsoThenQuit));
    const std::time_t after = std::time(nullptr);
    std::vector<std::string> lines;
    Lines(Fixtures::ReadFileBytes(journal), lines);
    const std::string& entry = kTromsoEntry;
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

// Every end has its line, the status and the message there is, with the
// port as far as start-up had learnt it.
TEST(Journal, EveryEndHasItsLineWithTheNodeAndThePort) {
    enum class Setup { Remote, Local, NoConfig, UsersGoneLater };
    struct Case {
        const char* what;
        Setup setup;
        std::vector<std::string> args;
        const char* keys;
        int code;
        std::string port, security, entry;   // the entry's text after the node's
    };
    const Case cases[] = {
        {"Q with a caller", Setup::Remote, {"1"}, "q", 0, "1", "100", "ended, code 0"},
        {"Q on port 2", Setup::Remote, {"2"}, "q", 0, "2", "100", "ended, code 0"},
        {"Q at the console", Setup::Local, {}, "q", 0, "local", "65000", "ended, code 0"},
        {"no port argument", Setup::Remote, {}, "", 2, "?", "100", "ended, code 2: Missing or bad Portnumber"},
        {"no Config.Ra", Setup::NoConfig, {"1"}, "", 5, "1", "100", "ended, code 5: @/Config.Ra not found.: No such file or directory"},
        {"Users.Bbs gone before >", Setup::UsersGoneLater, {"1"}, ">", 4, "1", "100",
         "ended, code 4: Users.Bbs Not found in path pointed to by Config.Ra: @/Users.Bbs: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixtures::BbsFolder bbs({.users = {kAnn, kBob},
                                 .writeConfig = c.setup != Setup::NoConfig,
                                 .exitInfo = c.setup == Setup::Local ? std::nullopt
                                                                     : std::optional(DoorE2e::RemoteCaller(100))});
        const std::string journal = bbs.Path("kivra.journal");
        E2e::Session s;
        if (c.setup == Setup::Local) {
            ASSERT_TRUE(DoorE2e::StartLocal(s, bbs, {.env = {{"KIVRA_JOURNAL", journal}}}));
            ASSERT_TRUE(E2e::RunScript(s, "expect local $localprompt\nlocal \"q\"\n"));
        } else {
            ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, Remote(journal, c.args)));
            if (*c.keys) {
                ASSERT_TRUE(E2e::RunScript(s, "expect line $prompt\n"));
                if (c.setup == Setup::UsersGoneLater) {
                    ASSERT_EQ(std::remove(bbs.UsersPath().c_str()), 0);
                }
                ASSERT_TRUE(E2e::RunScript(s, std::string("line \"") + c.keys + "\"\n"));
            }
        }
        ASSERT_TRUE(E2e::RunScript(s, "expect exit " + std::to_string(c.code) + "\n"));
        std::string entry = c.entry;
        if (const std::size_t at = entry.find('@'); at != std::string::npos) entry.replace(at, 1, bbs.Dir());
        EXPECT_EQ(Entries(journal), std::vector<std::string>{Node(bbs, c.port, c.security) + entry});
    }
}

// A signal that ends the door leaves its line after the line of the last
// write-back: SIGTERM, SIGINT and SIGQUIT from the handler itself, a
// hang-up as the lost carrier it is.
TEST(Journal, ASignalsEndIsJournalledAfterTheLastWriteBack) {
    const struct {
        int signal;
        int code;
        const char* entry;
    } cases[] = {
        {SIGTERM, 143, "ended, code 143: SIGTERM"},
        {SIGINT, 130, "ended, code 130: SIGINT"},
        {SIGQUIT, 131, "ended, code 131: SIGQUIT"},
        {SIGHUP, 1, "ended, code 1: Carrier lost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        Fixtures::BbsFolder bbs({.users = {kAnn, kBob}, .exitInfo = DoorE2e::RemoteCaller(100)});
        const std::string journal = bbs.Path("kivra.journal");
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, Remote(journal)));
        ASSERT_TRUE(E2e::RunScript(s, R"(
            expect line $prompt
            line "lTROMSO\r"
            expect line $prompt
            line ">"
            expect line $prompt
            line "lNARVIK\r"
            expect line $prompt
        )"));
        E2e::PtySignal(s.process, c.signal);
        ASSERT_TRUE(E2e::RunScript(s, "expect exit " + std::to_string(c.code) + "\n"));
        EXPECT_EQ(s.process.termSignal, 0);
        EXPECT_EQ(Entries(journal), (std::vector<std::string>{
                                        Node(bbs) + kTromsoEntry,
                                        Node(bbs) + c.entry}));
        EXPECT_EQ(bbs.UsersBytes(), UsersBytes({WithLocation(kAnn, "TROMSO"), kBob}));
    }
}

// An idle caller's end says whether the record on the form was written.
TEST(Journal, AnIdleEndSaysWhetherTheRecordWasWritten) {
    const struct {
        const char* keys;
        const char* entry;
    } cases[] = {
        {R"(lTROMSO\r)", "ended, code 0: idle caller ended: the record written"},
        {"", "ended, code 0: idle caller ended: nothing to write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        Fixtures::BbsFolder bbs({.users = {kAnn, kBob}, .exitInfo = DoorE2e::RemoteCaller(100)});
        const std::string journal = bbs.Path("kivra.journal");
        E2e::Session s;
        E2e::DoorOptions options = Remote(journal);
        options.env.push_back({"KIVRA_IDLE_TIMEOUT", "2"});
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, options));
        ASSERT_TRUE(E2e::RunScript(s, std::string("expect line $prompt\n") +
                                          (*c.keys ? "line \"" + std::string(c.keys) + "\"\nexpect line $prompt\n" : "") +
                                          "timeout 10000\nexpect exit 0\n"));
        std::vector<std::string> expected;
        if (*c.keys) expected.push_back(Node(bbs) + kTromsoEntry);
        expected.push_back(Node(bbs) + c.entry);
        EXPECT_EQ(Entries(journal), expected);
    }
}

// Two edits written back, the second after the trouble was said; the door
// never waits for the journal longer than a record's lock, row 22 says the
// trouble once, and Users.Bbs holds both edits.
void EditsGoOnWithoutTheJournal(E2e::Session& s, const Fixtures::BbsFolder& bbs, const UserRecord& ann = kAnn) {
    E2e::RunScript(s, R"(
        timeout 4000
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
    )");
    EXPECT_EQ(Count(s.process.lineBytes, kJournalMessage), 1u);
    EXPECT_EQ(bbs.UsersBytes(), UsersBytes({WithLocation(ann, "TROMSO"), WithLocation(kBob, "NARVIK")}));
}

TEST(Journal, OneThatCannotBeOpenedIsSaidOnceAndTheDoorGoesOn) {
    const char* kinds[] = {"a folder", "a link to a file", "a link to nothing", "a FIFO nobody reads"};
    for (const std::string kind : kinds) {
        SCOPED_TRACE(kind);
        Fixtures::BbsFolder bbs({.users = {kAnn, kBob}, .exitInfo = DoorE2e::RemoteCaller(100)});
        const std::string journal = bbs.Path("kivra.journal");
        const std::string target = bbs.Path("elsewhere");
        if (kind == "a folder") {
            ASSERT_EQ(mkdir(journal.c_str(), 0755), 0);
        }
        if (kind == "a link to a file") {
            Fixtures::WriteFileBytes(target, "keep me\n");
        }
        if (kind.rfind("a link", 0) == 0) {
            ASSERT_EQ(symlink(target.c_str(), journal.c_str()), 0);
        }
        if (kind == "a FIFO nobody reads") {
            ASSERT_EQ(mkfifo(journal.c_str(), 0644), 0);
        }
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, Remote(journal)));
        EditsGoOnWithoutTheJournal(s, bbs);
        // The two edits' lines and the end's, said last on the console once
        // it is restored, never to the caller.
        const std::string said = "kivra: 3 journal lines could not be written: " + journal + ": " +
                                 (kind == "a FIFO nobody reads" ? "a FIFO that nobody reads" : "it cannot be opened");
        const std::string& local = s.process.localBytes;
        EXPECT_TRUE(local.size() >= said.size() + 2 && local.compare(local.size() - said.size() - 2, std::string::npos,
                                                                     said + "\r\n") == 0)
            << E2e::EscapeBytes(local.substr(local.size() > 300 ? local.size() - 300 : 0));
        EXPECT_EQ(s.process.lineBytes.find("journal lines"), std::string::npos);
        if (kind == "a link to a file") {
            EXPECT_EQ(Fixtures::ReadFileBytes(target), "keep me\n");
        }
        if (kind == "a link to nothing") {
            EXPECT_FALSE(Fixtures::FileExists(target));
        }
    }
}

// A FIFO with a reader gets each line as it is written; once its pipe is
// full, a line is dropped rather than the door held up.
TEST(Journal, AFifoWithAReaderGetsEachLineAndAFullOneNeverHoldsTheDoor) {
    Fixtures::BbsFolder bbs({.users = {kAnn, kBob}, .exitInfo = DoorE2e::RemoteCaller(100)});
    const std::string journal = bbs.Path("kivra.journal");
    ASSERT_EQ(mkfifo(journal.c_str(), 0644), 0);
    const int reader = open(journal.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, Remote(journal)));
    ASSERT_TRUE(E2e::RunScript(s, R"(
        expect line $prompt
        line "c12345"
        expect line $prompt
        line ">"
        expect line $prompt
    )"));
    char got[4096];
    const ssize_t n = read(reader, got, sizeof got);
    ASSERT_GT(n, 0);
    EXPECT_EQ(AfterStamp(std::string(got, static_cast<std::size_t>(n))),
              Node(bbs) + "user 0 \"ANN\": Credit 0 -> 12345\n");
    const int filler = open(journal.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'f');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    while (write(filler, "f", 1) > 0) {
    }
    // Back to the first user (nothing changed: no line); the prompt after it
    // is the first the edits wait for.
    ASSERT_TRUE(E2e::RunScript(s, "line \"<\"\n"));
    UserRecord ann = kAnn;
    ann.Credit.Set(12345);
    EditsGoOnWithoutTheJournal(s, bbs, ann);
    close(filler);
    close(reader);
}

// A journal at a size limit (a full disk alike): the line that does not fit
// leaves not a byte of itself, and the next line that fits, the end's,
// starts on a line of its own.
TEST(Journal, ALineThatDoesNotFitLeavesNothingAndTheNextStandsOnItsOwn) {
    Fixtures::BbsFolder bbs({.users = {kAnn, kBob}, .exitInfo = DoorE2e::RemoteCaller(100)});
    const std::string journal = bbs.Path("kivra.journal");
    std::string before;
    while (before.size() < 3000) before += "2026-12-24T08:20:31Z node /elsewhere port 3 security 9 ended, code 0\n";
    Fixtures::WriteFileBytes(journal, before);
    const std::string endLine = "2026-12-24T08:20:31Z " + Node(bbs) + "ended, code 0\n";
    E2e::Session s;
    E2e::DoorOptions options = Remote(journal);
    options.fileSizeLimit = before.size() + endLine.size() + 5;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, options));
    E2e::RunScript(s, R"(
        expect line $prompt
        line "lA LOCATION OF 25 LETTERS\r"
        expect line $prompt
        line "nA NAME OF THIRTY-FIVE LETTERS LONG\r"
        expect line $prompt
        line ">"
        expect line $prompt
        expect row line 22 "The journal cannot be written: the door goes on without it."
        line "q"
        expect exit 0
    )");
    EXPECT_EQ(Count(s.process.lineBytes, kJournalMessage), 1u);
    const std::string after = Fixtures::ReadFileBytes(journal);
    ASSERT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(AfterStamp(after.substr(before.size())), Node(bbs) + "ended, code 0\n");
    UserRecord ann = WithLocation(kAnn, "A LOCATION OF 25 LETTERS");
    ann.Name.AssignPadded("A NAME OF THIRTY-FIVE LETTERS LONG");
    EXPECT_EQ(bbs.UsersBytes(), UsersBytes({ann, kBob}));
}

// Another program holding the end of the journal: a hold shorter than the
// wait is waited out and the line written; one that outlasts it costs the
// line, said once, and the next line is written again.
TEST(Journal, TheEndOfTheJournalIsLockedForEachLine) {
    for (const int holdMs : {600, 4000}) {
        SCOPED_TRACE(holdMs);
        Fixtures::BbsFolder bbs({.users = {kAnn, kBob}, .exitInfo = DoorE2e::RemoteCaller(100)});
        const std::string journal = bbs.Path("kivra.journal");
        Fixtures::WriteFileBytes(journal, "");
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, Remote(journal)));
        ASSERT_TRUE(E2e::RunScript(s, "expect line $prompt\nline \"lTROMSO\\r\"\nexpect line $prompt\n"));
        const int fd = open(journal.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_END;
        ASSERT_EQ(fcntl(fd, F_SETLK, &fl), 0);
        std::thread release([fd, holdMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            close(fd);
        });
        const auto start = std::chrono::steady_clock::now();
        E2e::RunScript(s, "line \">\"\nexpect line $prompt\n");
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start).count();
        release.join();
        E2e::RunScript(s, "line \"lNARVIK\\r\"\nexpect line $prompt\nline \"<q\"\nexpect exit 0\n");
        std::vector<std::string> expected = {Node(bbs) + R"(user 1 "BOB": Location "BERGEN" -> "NARVIK")",
                                             Node(bbs) + "ended, code 0"};
        if (holdMs < 2000) {
            EXPECT_GE(waited, holdMs - 100);
            expected.insert(expected.begin(), Node(bbs) + kTromsoEntry);
            EXPECT_EQ(Count(s.process.lineBytes, kJournalMessage), 0u);
        } else {
            EXPECT_GE(waited, 1900);
            EXPECT_LT(waited, 3500);
            EXPECT_EQ(Count(s.process.lineBytes, kJournalMessage), 1u);
        }
        EXPECT_EQ(Entries(journal), expected);
        EXPECT_EQ(bbs.UsersBytes(), UsersBytes({WithLocation(kAnn, "TROMSO"), WithLocation(kBob, "NARVIK")}));
    }
}

// Two nodes on one Users.Bbs and one journal, writing back as fast as they
// can: every line of each is there, whole, and none runs into another.
TEST(Journal, TwoDoorsAtOnceLoseNoLineAndMixNone) {
    Fixtures::BbsFolder first({.users = {kAnn, kBob}, .exitInfo = DoorE2e::RemoteCaller(100)});
    Fixtures::BbsFolder second({.writeUsers = false, .systemPath = first.Dir() + "/",
                                .exitInfo = DoorE2e::RemoteCaller(200)});
    const std::string journal = first.Path("kivra.journal");
    constexpr int kEdits = 30;
    // Credits of five digits end their editor: one record's credit, then
    // the move to the other record writes it back.
    auto keys = [](int base) {
        std::string k;
        for (int i = 0; i < kEdits; ++i) k += "c" + std::to_string(base + i) + (i % 2 ? "<" : ">");
        return k + "q";
    };
    E2e::Session a, b;
    ASSERT_TRUE(DoorE2e::StartRemote(a, first, Remote(journal)));
    ASSERT_TRUE(DoorE2e::StartRemote(b, second, Remote(journal)));
    ASSERT_TRUE(E2e::RunScript(a, "expect line $prompt\n"));
    ASSERT_TRUE(E2e::RunScript(b, "expect line $prompt\n"));
    ASSERT_TRUE(E2e::PtySend(a.process, E2e::Side::Line, keys(10000)));
    ASSERT_TRUE(E2e::PtySend(b.process, E2e::Side::Line, keys(20000)));
    ASSERT_TRUE(E2e::PtyWaitExit(a.process, 20000));
    ASSERT_TRUE(E2e::PtyWaitExit(b.process, 20000));
    EXPECT_EQ(a.process.exitCode, 0);
    EXPECT_EQ(b.process.exitCode, 0);
    const std::vector<std::string> lines = Entries(journal);
    for (const auto& [bbs, security, base] : {std::tuple{&first, "100", 10000}, std::tuple{&second, "200", 20000}}) {
        std::vector<std::string> mine;
        for (const std::string& line : lines)
            if (line.rfind(Node(*bbs, "1", security), 0) == 0) mine.push_back(line.substr(Node(*bbs, "1", security).size()));
        ASSERT_EQ(mine.size(), kEdits + 1u) << security;
        for (int i = 0; i < kEdits; ++i) {
            const std::string credit = std::to_string(base + i);
            EXPECT_NE(mine[static_cast<std::size_t>(i)].find("Credit "), std::string::npos) << mine[static_cast<std::size_t>(i)];
            EXPECT_EQ(mine[static_cast<std::size_t>(i)].substr(mine[static_cast<std::size_t>(i)].size() - credit.size()), credit);
        }
        EXPECT_EQ(mine.back(), "ended, code 0");
    }
    EXPECT_EQ(lines.size(), 2 * (kEdits + 1u));
}


// The calls on Users.Bbs and the journal of one door, as strace saw them,
// one a line.
std::vector<std::string> TracedCalls(const std::string& trace) {
    std::vector<std::string> lines;
    Lines(Fixtures::ReadFileBytes(trace), lines);
    return lines;
}

// The descriptor a traced call gave ("... = 5"), or -1.
int GivenFd(const std::string& line) {
    const std::size_t at = line.rfind(" = ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 3);
}

bool CallOn(const std::string& line, const char* call, int fd) {
    return line.find(std::string(call) + "(" + std::to_string(fd) + ",") != std::string::npos ||
           line.find(std::string(call) + "(" + std::to_string(fd) + ")") != std::string::npos;
}

// After a move that writes, the record is synced before the journal line is
// written, and the file is not closed before the line: an error the share
// held back until the sync or the close ends the door before the journal
// claims the write.
TEST(Journal, AWriteBackIsSyncedBeforeItsLineAndNotClosedBeforeIt) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    Fixtures::BbsFolder bbs({.users = {kAnn, kBob}, .exitInfo = DoorE2e::RemoteCaller(100)});
    const std::string journal = bbs.Path("kivra.journal");
    const std::string trace = bbs.Path("calls.trace");
    const std::string wrapper = bbs.Path("traced-door");
    Fixtures::WriteFileBytes(wrapper, "#!/bin/sh\nexec /usr/bin/strace -f -qq -o '" + trace +
                                          "' -e trace=openat,pwrite64,fsync,write,close '" + KIVRA_EXE +
                                          "' \"$@\"\n");
    ASSERT_EQ(chmod(wrapper.c_str(), 0755), 0);
    E2e::DoorOptions options = Remote(journal);
    options.program = wrapper;
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, options));
    ASSERT_TRUE(E2e::RunScript(s, kTromsoThenQuit));
    EXPECT_EQ(bbs.UsersBytes(), UsersBytes({WithLocation(kAnn, "TROMSO"), kBob}));
    // From the pwrite of the record on: its fsync, the journal's line, and
    // its close, if the door closes it before its end.
    const std::vector<std::string> calls = TracedCalls(trace);
    int users = -1, journalFd = -1;
    std::size_t wrote = 0, synced = 0, lined = 0, closed = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const std::string& c = calls[i];
        if (c.find("openat(") != std::string::npos && c.find("Users.Bbs\"") != std::string::npos &&
            c.find("O_RDWR") != std::string::npos && users < 0 && wrote == 0)
            users = GivenFd(c);
        else if (users >= 0 && !wrote && CallOn(c, "pwrite64", users))
            wrote = i + 1;
        else if (wrote && !synced && CallOn(c, "fsync", users))
            synced = i + 1;
        else if (wrote && c.find("openat(") != std::string::npos && c.find("kivra.journal\"") != std::string::npos)
            journalFd = GivenFd(c);
        else if (wrote && journalFd >= 0 && !lined && CallOn(c, "write", journalFd))
            lined = i + 1;
        else if (wrote && !closed && CallOn(c, "close", users))
            closed = i + 1;
        if (users >= 0 && !wrote && CallOn(c, "close", users)) users = -1;   // a move that wrote nothing
    }
    ASSERT_GT(wrote, 0u) << "no pwrite of Users.Bbs traced";
    ASSERT_GT(synced, 0u) << "Users.Bbs was not synced after its write";
    ASSERT_GT(lined, 0u) << "no journal line traced after the write";
    EXPECT_LT(wrote, synced);
    EXPECT_LT(synced, lined);
    if (closed) {
        EXPECT_LT(lined, closed);
    }
}

}  // namespace
