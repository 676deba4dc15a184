// Start-up of the door as a BBS or a sysop meets it: the fatal conditions in
// the order the sysop sees them, each with its message on the console,
// nothing to the caller and its exit code; local mode without a line; and
// the first record the caller may see.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/e2e/door_session.h"
#include "tests/support/script_shell.h"

namespace {

using DoorE2e::RemoteCaller;
using Fixtures::BbsFolder;
using Fixtures::BbsSpec;
using Fixtures::MakeUser;

const UserRecord kJohn = MakeUser({.name = "JOHN SMITH", .security = 10});

// Each case also lacks what the later checks need, so that it proves its
// check comes first: a bad port argument is reported though the line,
// Config.Ra and Users.Bbs are all missing too.
struct FatalCase {
    const char* what;
    BbsSpec spec;
    std::vector<std::string> args;
    bool lineOpens;            // KIVRA_PORT names a pseudo-terminal, else a missing device
    std::string message;       // "{dir}" stands for the BBS folder
    int code;
};

std::string WithDir(std::string text, const std::string& dir) {
    std::size_t at = text.find("{dir}");
    if (at != std::string::npos) text.replace(at, 5, dir);
    return text;
}

TEST(StartUp, FatalConditionsInTheirOrder) {
    const FatalCase cases[] = {
        {"remote caller without a port argument",
         {.writeUsers = false, .writeConfig = false, .exitInfo = RemoteCaller()},
         {}, false, "Missing or bad Portnumber", 2},
        {"remote caller with the port argument x1",
         {.writeUsers = false, .writeConfig = false, .exitInfo = RemoteCaller()},
         {"x1"}, false, "Missing or bad Portnumber", 2},
        {"a line that cannot be opened",
         {.writeUsers = false, .writeConfig = false, .exitInfo = RemoteCaller()},
         {"1"}, false, "Fossil init failure: {dir}/no-such-line: No such file or directory", 3},
        {"no Config.Ra where RA points",
         {.writeUsers = false, .writeConfig = false, .exitInfo = RemoteCaller()},
         {"1"}, true, "{dir}/Config.Ra not found.", 5},
        {"no Users.Bbs in SystemPath",
         {.writeUsers = false, .exitInfo = RemoteCaller()},
         {"1"}, true, "Users.Bbs Not found in path pointed to by Config.Ra: {dir}/Users.Bbs", 4},
        {"a SystemPath without a trailing separator names another file",
         {.users = {kJohn}, .systemPath = "{dir}", .exitInfo = RemoteCaller()},
         {"1"}, true, "Users.Bbs Not found in path pointed to by Config.Ra: {dir}Users.Bbs", 4},
        {"no record at or below the caller's security, after one pass",
         {.users = {MakeUser({.name = "A", .security = 101}), MakeUser({.name = "B", .security = 65535})},
          .exitInfo = RemoteCaller(100)},
         {"1"}, true,
         "Users.Bbs Not found in path pointed to by Config.Ra: {dir}/Users.Bbs has no record at or "
         "below security 100", 4},
        {"an ExitInfo.Bbs shorter than one record",
         {.writeUsers = false, .writeConfig = false,
          .exitInfo = Fixtures::ExitInfoFields{.firstWord = 1, .size = 300}},
         {"1"}, false, "ExitInfo.Bbs", 100},
        {"an empty Users.Bbs: record 0 is read past the end",
         {.exitInfo = RemoteCaller()},
         {"1"}, true, "Users.Bbs", 100},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.what);
        BbsSpec spec = c.spec;
        BbsFolder bbs(spec);
        if (spec.systemPath) {
            // The folder is known only now: write Config.Ra again with it.
            Fixtures::WriteConfigRa(bbs.Path("Config.Ra"),
                                    {.systemPath = WithDir(*spec.systemPath, bbs.Dir())});
        }
        E2e::Session s;
        E2e::DoorOptions options{.args = c.args};
        if (!c.lineOpens) options.env = {{"KIVRA_PORT", bbs.Path("no-such-line")}};
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, options));
        s.names["message"] = WithDir(c.message, bbs.Dir());
        RunScript(s, R"(
            expect exit )" + std::to_string(c.code) + R"(
            expect local $message
            expect line quiet
            expect settings restored
        )");
    }
}

TEST(StartUp, TheIoErrorReportNamesTheNumberAndTheReason) {
    BbsFolder bbs({.writeUsers = false, .writeConfig = false,
                   .exitInfo = Fixtures::ExitInfoFields{.firstWord = 1, .size = 300}});
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    RunScript(s, R"(
        expect exit 100
        expect local "100"
    )");
}

TEST(StartUp, LocalModeWithoutExitInfoNeedsNoArgumentAndNoLine) {
    BbsFolder bbs({.users = {kJohn}});
    E2e::Session s;
    // The line named by KIVRA_PORT does not exist: opening it would be
    // fatal error 3.
    ASSERT_TRUE(DoorE2e::StartLocal(s, bbs));
    RunScript(s, R"(
        wait local $localprompt
        expect running
        local "q"
        expect exit 0
        expect users unchanged
    )");
}

TEST(StartUp, LocalModeWhenTheFirstWordIsZeroIgnoresTheArgumentAndTheLine) {
    BbsFolder bbs({.users = {kJohn},
                   .exitInfo = Fixtures::ExitInfoFields{.firstWord = 0, .callerSecurity = 5}});
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, {.args = {"x1"}}));
    RunScript(s, R"(
        wait local $localprompt
        local "q"
        expect exit 0
        expect line quiet
        expect line settings untouched
    )");
}

// A read-only drop file counts as missing, also for a door run by root,
// which could open it for writing: local mode, the argument and the line
// never looked at, every record up to 65000 shown.
TEST(StartUp, LocalModeWhenExitInfoIsReadOnly) {
    BbsFolder bbs({.users = {MakeUser({.name = "HIGH", .security = 64000})},
                   .exitInfo = RemoteCaller(5)});
    ASSERT_EQ(chmod(bbs.Path("ExitInfo.Bbs").c_str(), 0444), 0);
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, {.args = {"x1"}}));
    RunScript(s, R"(
        wait local $localprompt
        expect screen local 9 5 "HIGH"
        local "q"
        expect exit 0
        expect line quiet
        expect line settings untouched
    )");
}

// Which record the door opened on shows in where "q" writes it back: the
// test replaces Users.Bbs while the door waits, and "q" puts the record the
// door holds at its own place in the new file.
struct StartRecordCase {
    const char* what;
    std::optional<Fixtures::ExitInfoFields> exitInfo;
    std::vector<UserRecord> users;
    int startRecord;
};

TEST(StartUp, OpensOnTheFirstRecordTheCallerMaySee) {
    const std::vector<UserRecord> levels = {
        MakeUser({.name = "SYSOP", .security = 65001}),
        MakeUser({.name = "COSYSOP", .security = 65000}),
        MakeUser({.name = "CALLER", .security = 100}),
    };
    const StartRecordCase cases[] = {
        {"a remote caller of level 100 skips the two above him", RemoteCaller(100), levels, 2},
        {"a remote caller of level 65000", RemoteCaller(65000), levels, 1},
        {"the console without ExitInfo.Bbs sees up to 65000", std::nullopt, levels, 1},
        {"the console with first word 0 sees up to 65000 whatever the file says",
         Fixtures::ExitInfoFields{.firstWord = 0, .callerSecurity = 5}, levels, 1},
        {"a deleted record is permitted like any other", RemoteCaller(10),
         {MakeUser({.name = "HIGH", .security = 11}),
          MakeUser({.name = "GONE", .attribute = kDeleted, .security = 10})},
         1},
    };
    for (const StartRecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        BbsFolder bbs({.users = c.users, .exitInfo = c.exitInfo});
        E2e::Session s;
        bool remote = c.exitInfo && c.exitInfo->firstWord != 0;
        ASSERT_TRUE(remote ? DoorE2e::StartRemote(s, bbs) : DoorE2e::StartLocal(s, bbs));
        if (!RunScript(s, "wait local $localprompt")) continue;
        // The record on the form is the one an edit lands in.
        std::string expected = c.users[c.startRecord].Name.Str();
        RunScript(s, R"(
            local "lMARKED\r"
            local "q"
            expect exit 0
            expect record )" + std::to_string(c.startRecord) + " Name \"" + expected + R"("
            expect record )" + std::to_string(c.startRecord) + R"( Location "MARKED"
        )");
        std::vector<UserRecord> after = bbs.Users();
        ASSERT_EQ(after.size(), c.users.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (static_cast<int>(i) == c.startRecord) continue;
            EXPECT_EQ(Fixtures::RecordBytes(after[i]), Fixtures::RecordBytes(c.users[i]))
                << "record " << i << " was written";
        }
    }
}

}  // namespace

namespace {

// The door's texts are code page 437. The caller always receives those
// bytes; the console receives them as UTF-8 characters in a UTF-8 locale and
// unchanged in any other, so both screens show the same frame and the same
// accented name either way.
TEST(StartUp, BothScreensShowTheFrameAndAccentsInEitherLocale) {
    for (bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "UTF-8 locale" : "C locale");
        BbsFolder bbs({.users = {MakeUser({.name = "JOS\x90 N\xa5\x45Z"})},
                       .exitInfo = RemoteCaller()});
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, {.args = {"1"}, .utf8 = utf8}));
        s.names["corner"] = utf8 ? "\xe2\x94\x8c\xe2\x94\x80" : "\xda\xc4";
        RunScript(s, R"(
            expect line no "\xe2\x94"
            expect line "\xda\xc4"
            expect local $corner
            expect line $prompt
            expect screen line 1 1 "┌──"
            expect screen local 1 1 "┌──"
            expect screen line 9 5 "JOSÉ NÑEZ"
            expect screen local 9 5 "JOSÉ NÑEZ"
        )");
    }
}

}  // namespace

namespace {

// A console smaller than the form is told so on one line before the form,
// which follows after a moment to read it, or at once on a key there (the
// key then counts at the prompt: a blank, swallowed). The caller never sees
// the console's warning; a console of 80 by 25 or more gets none.
TEST(StartUp, AConsoleSmallerThanTheFormIsWarnedFirst) {
    struct Size {
        int columns, rows;
        bool warned;
    };
    const Size sizes[] = {{80, 24, true}, {79, 25, true}, {132, 24, true}, {80, 25, false},
                          {132, 43, false}};
    for (const Size& size : sizes) {
        const std::string text = "This console is " + std::to_string(size.columns) + " by " +
                                 std::to_string(size.rows) +
                                 "; the form needs 80 by 25 and will not show whole.";
        SCOPED_TRACE(text);
        BbsFolder bbs({.users = {MakeUser({.name = "JOHN SMITH", .security = 10})},
                       .exitInfo = RemoteCaller()});
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(
            s, bbs, {.args = {"1"}, .columns = size.columns, .rows = size.rows}));
        s.names["warning"] = text;
        if (size.warned) {
            RunScript(s, R"(
                expect local $warning "\r\n"
                expect local no "\e[2J"
                local " "
                expect local "\e[2J"
                expect line $prompt
            )");
        }
        RunScript(s, R"(
            expect local $localprompt
            line "q"
            expect exit 0
        )");
        EXPECT_EQ(s.process.localBytes.find(text) != std::string::npos, size.warned);
        EXPECT_EQ(s.process.lineBytes.find("the form needs"), std::string::npos);
    }
}

}  // namespace

// A fatal message that goes to a file or a pipe, not a screen, is the plain
// line: no colour reset or other terminal sequence before it. Local mode
// (the console's output) and a caller on standard I/O (standard error, a
// file of its own: the caller's line is never told).
TEST(StartUp, AFatalMessageToAFileHoldsNoTerminalSequence) {
    struct Case {
        const char* what;
        const char* environment;
        bool exitInfo;
        const char* file;
    } const cases[] = {{"local mode, the console's output", "", false, "out"},
                       {"a caller on standard I/O, standard error", "KIVRA_PORT=stdio ", true, "err"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixtures::TempFolder t;
        if (c.exitInfo) Fixtures::WriteExitInfo(t.Path("ExitInfo.Bbs"), {.firstWord = 1, .callerSecurity = 100});
        // In braces: the 2>&1 RunShell puts after the command is the group's.
        const E2e::ShellResult r = E2e::RunShell(
            "cd " + E2e::ShellQuote(t.dir) + " && { " + c.environment + "RA=" + E2e::ShellQuote(t.Path("none")) +
            " " + E2e::ShellQuote(KIVRA_EXE) + " 1 </dev/null >" + E2e::ShellQuote(t.Path("out")) + " 2>" +
            E2e::ShellQuote(t.Path("err")) + "; }");
        EXPECT_EQ(r.status, 5) << r.output;
        const std::string out = Fixtures::ReadFileBytes(t.Path(c.file));
        EXPECT_EQ(out, t.Path("none") + "/Config.Ra not found.: No such file or directory\r\n");
    }
}
