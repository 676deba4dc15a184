// The view-only door (KIVRA_VIEW_ONLY) through the real binary: Users.Bbs
// is opened for reading only, so a file no one may write (immutable even
// for root, or mode 0444) works; every key that could change a record is
// refused on row 22 with nothing else done, at the first user and after
// every kind of move; the password's privacy, the moves, the search, the
// report and the info file work; Q and the idle end finish with exit 0;
// and the file is byte for byte and to the nanosecond of its change time
// as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/e2e/door_session.h"
#include "tests/e2e/extras_door.h"
#include "tests/support/fixture_unwritable.h"

namespace {

using Fixtures::BbsFolder;
using Fixtures::MakeUser;

const UserRecord kJohn =
    MakeUser({.name = "JOHN SMITH", .location = "OSLO", .password = "SECRET", .security = 10, .textFill = 0x5A});
const UserRecord kBob = MakeUser({.name = "BOB NEWMAN", .location = "BERGEN", .security = 20});
const UserRecord kAnn = MakeUser({.name = "ANN LEE", .location = "TROMSO", .security = 30, .textFill = 0xA5});

const char kNotice[] = "View only: Users.Bbs is read, never written; no user can be changed.";
const char kRefusal[] = "View only: no user can be changed.";

struct FileTimes {
    timespec modified{}, changed{};
};

FileTimes TimesOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return {st.st_mtim, st.st_ctim};
}

bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// How Users.Bbs is kept from the door's writes.
enum class Guard {
    None,        // writable: only the door's view-only mode keeps it whole
    ModeBits,    // mode 0444: no write permission (root's open ignores it)
    Unwritable,  // no open for writing succeeds, also for root
};

// A BBS with a remote caller whose Users.Bbs is guarded; the guard is taken
// off again before the folder goes.
struct GuardedBbs {
    BbsFolder bbs;
    bool unwritable = false;
    std::string bytesAtStart;
    FileTimes timesAtStart;

    explicit GuardedBbs(Guard guard, Fixtures::BbsSpec spec = {.users = {kJohn, kBob, kAnn},
                                                               .exitInfo = DoorE2e::RemoteCaller()})
        : bbs(spec) {
        if (guard == Guard::ModeBits) {
            EXPECT_EQ(chmod(bbs.UsersPath().c_str(), 0444), 0);
        }
        // Without the means to make a file immutable the mode bits remain,
        // and the bytes and times are still checked.
        if (guard == Guard::Unwritable) unwritable = Fixtures::MakeUnwritable(bbs.UsersPath());
        bytesAtStart = bbs.UsersBytes();
        timesAtStart = TimesOf(bbs.UsersPath());
    }
    ~GuardedBbs() {
        if (unwritable) Fixtures::MakeWritable(bbs.UsersPath());
    }
    GuardedBbs(const GuardedBbs&) = delete;
    GuardedBbs& operator=(const GuardedBbs&) = delete;

    void ExpectUntouched() const {
        EXPECT_EQ(bbs.UsersBytes(), bytesAtStart);
        const FileTimes now = TimesOf(bbs.UsersPath());
        EXPECT_TRUE(Same(now.modified, timesAtStart.modified)) << "Users.Bbs was written";
        EXPECT_TRUE(Same(now.changed, timesAtStart.changed)) << "Users.Bbs was changed";
    }
};

E2e::DoorOptions ViewOnlyRemote(const char* value = "1", std::string program = {}) {
    return {.args = {"1"}, .env = {{"KIVRA_VIEW_ONLY", value}}, .program = std::move(program)};
}

// The message line cleared and the refusal said, then the prompt again:
// nothing else in between, on either side.
void NameRefusalBytes(E2e::Session& s) {
    s.names["refused"] = std::string("\x1b[22;1f\x1b[K\r\n\x1b[22;1f") + kRefusal;
    s.names["localrefused"] = std::string("\x1b[22;1H\x1b[K\r\n\x1b[22;1H") + kRefusal;
}

bool StartViewOnly(E2e::Session& s, const GuardedBbs& g, const char* value = "1") {
    NameRefusalBytes(s);
    return DoorE2e::StartRemote(s, g.bbs, ViewOnlyRemote(value));
}

// Every key that could change a record: the field editors, the nine
// switches, the flags, the macro and the new user.
const std::string kChangingKeys = "NLPBHZSUDTCAIJEOV012345678FM@";

// Each key from the caller's line: its echo, the refusal, the prompt.
std::string RefuseEachFromTheLine(const std::string& keys) {
    std::string script;
    for (char k : keys) {
        const std::string key(1, k);
        script += "mark line\nmark local\nline \"" + key + "\"\n";
        script += "expect line next \"" + key + "\" $refused $prompt\n";
        script += "expect local next \"" + key + "\" $localrefused $localprompt\n";
    }
    return script + "expect row line 22 \"" + kRefusal + "\"\nexpect row local 22 \"" + kRefusal + "\"\n";
}

// The same from the console, typed in lower case (the console shows its
// capital).
std::string RefuseEachFromTheConsole(const std::string& keys) {
    std::string script;
    for (char k : keys) {
        const std::string typed(1, static_cast<char>(k >= 'A' && k <= 'Z' ? k - 'A' + 'a' : k));
        script += "mark line\nmark local\nlocal \"" + typed + "\"\n";
        script += "expect line next \"" + typed + "\" $refused $prompt\n";
        script += "expect local next \"" + std::string(1, k) + "\" $localrefused $localprompt\n";
    }
    return script;
}

TEST(ViewOnly, EveryKeyThatCouldChangeARecordIsRefusedAtEveryUser) {
    struct Place {
        const char* what;
        const char* keys;  // how the form gets there
        const char* name;  // the user then on the form
        const char* number;
    };
    const Place places[] = {
        {"at start-up", "", "JOHN SMITH", "    0"},
        {"after >", ">", "BOB NEWMAN", "    1"},
        {"after <", "<", "JOHN SMITH", "    0"},
        {"after End", "\\e[K", "ANN LEE   ", "    2"},
        {"after Home", "\\e[H", "JOHN SMITH", "    0"},
        {"after G", "g1\\r", "BOB NEWMAN", "    1"},
        {"after a G to no such user", "g9\\r", "BOB NEWMAN", "    1"},
        // Security above 15: BOB and ANN.
        {"after a search hit", "$s15\\r>q", "ANN LEE   ", "    2"},
        {"after %", "%", "BOB NEWMAN", "    1"},
        {"after ?", "?", "BOB NEWMAN", "    1"},
        {"after the report", "rs5\\r>qlq", "BOB NEWMAN", "    1"},
    };
    GuardedBbs g(Guard::Unwritable);
    E2e::Session s;
    ASSERT_TRUE(StartViewOnly(s, g));
    ASSERT_TRUE(RunScript(s, "expect line $prompt\nexpect local $localprompt\n"));
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        std::string script;
        if (*p.keys) {
            script += std::string("line \"") + p.keys + "\"\n";
            script += "expect line $prompt\nexpect local $localprompt\n";
        }
        script += std::string("expect screen line 9 5 \"") + p.name + "\"\n";
        script += std::string("expect screen line 61 18 \"") + p.number + "\"\n";
        ASSERT_TRUE(RunScript(s, script + RefuseEachFromTheLine(kChangingKeys)));
    }
    ASSERT_TRUE(RunScript(s, RefuseEachFromTheConsole(kChangingKeys)));
    // The form as it was: nothing of an editor, a switch or a new user shown.
    ASSERT_TRUE(RunScript(s, R"(
        expect screen line 9 5 "BOB NEWMAN "
        expect screen line 13 6 "BERGEN"
        expect screen line 56 18 "User     1 Of     2"
        line "q"
        expect exit 0
        expect blank line
        expect blank local
        expect settings restored
    )"));
    g.ExpectUntouched();
}

// What changes no record works as always, on a file no one may write.
TEST(ViewOnly, PrivacyMovesSearchAndReportWork) {
    GuardedBbs g(Guard::Unwritable);
    E2e::Session s;
    ASSERT_TRUE(StartViewOnly(s, g));
    ASSERT_TRUE(RunScript(s, R"(
        expect line $prompt
        expect screen line 13 7 "■■■■■■■        "
        line "?"
        expect screen line 13 7 "SECRET         "
        expect screen local 13 7 "SECRET         "
        line "?"
        expect screen line 13 7 "■■■■■■■        "
        line ">"
        expect screen line 9 5 "BOB NEWMAN"
        line "$"
        wait screen line 28 20 "SearchItem  1: "
        line "s" "15\r" ">" "q"
        wait screen line 9 5 "ANN LEE   "
        expect screen line 61 18 "    2"
        expect screen line 13 6 "TROMSO"
        wait line $prompt
        line "%"
        wait screen line 9 5 "BOB NEWMAN"
        wait line $prompt
        line "\e[H"
        expect screen line 9 5 "JOHN SMITH"
        line "r"
        wait screen line 28 20 "SearchItem  1: "
        line "s" "5\r" ">" "q"
        wait screen line 28 20 "ReportItem  1: "
        line "l" "q"
        wait screen line 1 22 "3 users written to REPORT.TXT."
        wait line $prompt
        line "q"
        expect exit 0
    )"));
    g.ExpectUntouched();
    const std::string report = Fixtures::ReadFileBytes(g.bbs.Path("Report.txt"));
    for (const char* name : {"JOHN SMITH", "BOB NEWMAN", "ANN LEE", "TROMSO"})
        EXPECT_NE(report.find(name), std::string::npos) << name << " in\n" << report;
}

// The notice comes once: at the first form, not with the form the info
// file's view draws again, nor after a refusal has taken its place.
TEST(ViewOnly, RowTwentyTwoSaysSoOnceWhenTheFormIsFirstShown) {
    GuardedBbs g(Guard::ModeBits);
    Fixtures::WriteFileBytes(g.bbs.Path("knownus.bbs"), "* JOHN SMITH\r\nCalls at night.\r\n");
    const std::string door = ExtrasE2e::PatchedDoor(g.bbs, "knownus.bbs", "");
    E2e::Session s;
    NameRefusalBytes(s);
    ASSERT_TRUE(DoorE2e::StartRemote(s, g.bbs, ViewOnlyRemote("1", door)));
    ASSERT_TRUE(RunScript(s, std::string(R"(
        expect line $prompt
        expect row line 22 ")") + kNotice + R"("
        expect row local 22 ")" + kNotice + R"("
        line "n"
        expect line next "n" $refused $prompt
        line "x"
        wait screen line 1 3 "Press any key...."
        line "\r"
        wait screen line 9 5 "JOHN SMITH"
        wait line $prompt
        line ">"
        wait screen line 9 5 "BOB NEWMAN"
        wait line $prompt
        line "q"
        expect exit 0
    )"));
    const auto count = [](const std::string& bytes) {
        std::size_t n = 0;
        for (std::size_t at = bytes.find(kNotice); at != std::string::npos; at = bytes.find(kNotice, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(s.process.lineBytes), 1u);
    EXPECT_EQ(count(s.process.localBytes), 1u);
    g.ExpectUntouched();
}

TEST(ViewOnly, TheIdleEndFinishesWithZeroAndWritesNothing) {
    GuardedBbs g(Guard::Unwritable);
    E2e::Session s;
    NameRefusalBytes(s);
    E2e::DoorOptions options = ViewOnlyRemote();
    options.env.push_back({"KIVRA_IDLE_TIMEOUT", "2"});
    ASSERT_TRUE(DoorE2e::StartRemote(s, g.bbs, options));
    ASSERT_TRUE(RunScript(s, R"(
        expect line $prompt
        line "l"
        expect line next "l" $refused $prompt
        line ">"
        expect screen line 9 5 "BOB NEWMAN"
        expect exit 0
        expect blank line
        expect blank local
        expect line settings restored
    )"));
    g.ExpectUntouched();
}

// Mode 0444 alone, the read-only mark a door that edits refuses for root
// too: the view-only door reads it, for the caller and for the sysop at the
// console alike, and the bytes and times show it wrote nothing.
TEST(ViewOnly, AFileWithoutWritePermissionWorksForTheCallerAndTheConsole) {
    for (bool remote : {true, false}) {
        SCOPED_TRACE(remote ? "caller" : "console");
        Fixtures::BbsSpec spec{.users = {kJohn, kBob, kAnn}, .exitInfo = DoorE2e::RemoteCaller()};
        if (!remote) spec.exitInfo = Fixtures::ExitInfoFields{.firstWord = 0};
        GuardedBbs g(Guard::ModeBits, spec);
        E2e::Session s;
        NameRefusalBytes(s);
        if (remote)
            ASSERT_TRUE(DoorE2e::StartRemote(s, g.bbs, ViewOnlyRemote()));
        else
            ASSERT_TRUE(DoorE2e::StartLocal(s, g.bbs, {.env = {{"KIVRA_VIEW_ONLY", "1"}}}));
        ASSERT_TRUE(RunScript(s, std::string(R"(
            expect local $localprompt
            expect row local 22 ")") + kNotice + R"("
            mark local
            local "3"
            expect local next "3" $localrefused $localprompt
            local ">"
            expect screen local 9 5 "BOB NEWMAN"
            local "q"
            expect exit 0
        )"));
        g.ExpectUntouched();
    }
}

// Without view only, a file no one may write is no Users.Bbs, whoever runs
// the door: the read-only open is what lets the view-only door start.
TEST(ViewOnly, WithoutItAFileNoOneMayWriteIsRefused) {
    for (Guard guard : {Guard::ModeBits, Guard::Unwritable}) {
        SCOPED_TRACE(guard == Guard::ModeBits ? "mode 0444" : "unwritable");
        GuardedBbs g(guard);
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(s, g.bbs));
        RunScript(s, R"(
            expect exit 4
            expect local "Users.Bbs Not found in path pointed to by Config.Ra"
        )");
        g.ExpectUntouched();
    }
}

// Only empty, 0, no, off and false, in any letter case, leave a door that
// edits; every other value makes it view only, a word the door does not
// know among them: whoever set the variable meant to keep the door from
// writing.
TEST(ViewOnly, TheValuesThatTurnItOn) {
    struct Case {
        const char* value;
        bool viewOnly;
    };
    const Case cases[] = {
        {"1", true},     {"yes", true},  {"on", true},     {"YES", true},   {"On", true},
        {"true", true},  {"y", true},    {"enable", true}, {"TRUE", true},  {"2", true},
        {" 1", true},    {"yes ", true}, {" 0", true},     {"off ", true},  {"garbage", true},
        {"", false},     {"0", false},   {"no", false},    {"off", false},  {"FALSE", false},
        {"false", false}, {"No", false}, {"OFF", false},   {"fAlSe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("KIVRA_VIEW_ONLY=\"") + c.value + "\"");
        GuardedBbs g(Guard::None);
        E2e::Session s;
        ASSERT_TRUE(StartViewOnly(s, g, c.value));
        if (c.viewOnly) {
            RunScript(s, std::string(R"(
                expect line $prompt
                expect row line 22 ")") + kNotice + R"("
                line "l"
                expect line next "l" $refused $prompt
                line "q"
                expect exit 0
            )");
            g.ExpectUntouched();
        } else {
            // The editor opens at once: no notice came before the prompt.
            RunScript(s, R"(
                expect line $prompt
                expect row line 22 ""
                line "l"
                expect line next "l\e[6;13f"
                line "X\r"
                expect line $prompt
                line "q"
                expect exit 0
                expect record 0 Location "XSLO"
            )");
        }
    }
}

}  // namespace
