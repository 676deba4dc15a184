// The harness itself, proved against small programs whose behaviour is known
// (the shell, cat), so that a failing door test can be believed: typing on
// either side, collecting and ordering bytes, the screens of both sides,
// exit codes, signals, hang-up, the console's settings and the record steps.
// Each step that proves an absence or a fault is also shown to fail when
// the fault is there.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/support/fixtures.h"
#include "tests/support/script_runner.h"

namespace {

using E2e::RunScript;
using E2e::Session;

// The command travels as one argument, so the shell does the quoting and expansion. Backslashes
// are doubled in the C++ literals so that the shell's printf receives \033 and decodes it itself.
E2e::SpawnOptions Shell(const std::string& command) {
    return {.program = "/bin/sh", .args = {"-c", command}};
}

// Runs a script that must fail, and gives the failure's text ("" when it
// passed, which the caller reports).
std::string FailureOf(Session& s, std::string_view script) {
    // Declared outside the inner block because the reporter writes into it and must be gone before
    // the result is read.
    testing::TestPartResultArray results;
    {
        // While this object lives, failures on this thread land in results and not in the running
        // test. Its destructor puts the normal reporter back.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        RunScript(s, script);
    }
    // Only the first failure is returned, so a script that fails twice is judged by its first
    // message.
    return results.size() > 0 ? results.GetTestPartResult(0).message() : "";
}

// A macro, so that a failed check is reported at the line of the calling test. An empty failure
// contains no reason text, so a script that wrongly passes fails here too.
#define EXPECT_SCRIPT_FAILS(session, script, reason)                         \
    do {                                                                     \
        std::string failure = FailureOf(session, script);                    \
        EXPECT_NE(failure.find(reason), std::string::npos)                   \
            << "expected a failure saying \"" << reason << "\", got:\n"      \
            << (failure.empty() ? "(the script passed)" : failure);          \
    } while (0)

TEST(Harness, TypesOnTheConsoleAndReadsTheExitCode) {
    Session s;
    ASSERT_TRUE(E2e::StartProgram(s, Shell("printf 'name? '; read x; printf '[%s]' \"$x\"; exit 3")));
    // In a raw string C++ leaves \r alone, and the script's own parser turns it into a byte.
    RunScript(s, R"(
        wait local "name? "
        local "JOHN\r"
        expect local "[JOHN]"
        expect exit 3
    )");
}

TEST(Harness, ExpectsBytesInOrderFromTheMark) {
    Session s;
    // Each match moves the mark past itself: "A" at byte 0, "B" at byte 2, then the second "A" at
    // byte 4.
    ASSERT_TRUE(E2e::StartProgram(s, Shell("printf 'A B A'")));
    RunScript(s, R"(
        expect local "A"
        expect local "B"
        expect local "A"
        expect exit 0
    )");
    // The "B" at byte 2 lies before the mark by now, so it does not count again.
    EXPECT_SCRIPT_FAILS(s, R"(expect local "B")", "the program ended before \"B\"");
    Session t;
    ASSERT_TRUE(E2e::StartProgram(t, Shell("printf 'A B A'")));
    // "next" must match right at the mark, so "A " takes bytes 0 and 1. The plain step may skip,
    // and passes over "B " to reach the last "A".
    RunScript(t, R"(
        expect local next "A "
        expect local "A"
    )");
    Session u;
    ASSERT_TRUE(E2e::StartProgram(u, Shell("printf 'A B A'")));
    EXPECT_SCRIPT_FAILS(u, R"(expect local next "B")", "received next \"A B A\", not \"B\"");
}

TEST(Harness, JoinsStringsAndRepeatsAndEscapes) {
    Session s;
    ASSERT_TRUE(E2e::StartProgram(s, Shell("printf 'ababab c\\033[K\\001\"\\\\'")));
    s.names["ab"] = "ab";
    // The pieces join to the whole output: "ab" from the name, "abab" from the repeat, a space,
    // "c" with its erase sequence, then the bytes 01, 22 and 5C from tail.
    RunScript(s, R"(
        let tail "\x01\"\\"
        expect local $ab 2*"ab" " " "c\e[K" $tail
        expect exit 0
    )");
    EXPECT_SCRIPT_FAILS(s, "expect local $nameless", "no bytes are named $nameless");
}

TEST(Harness, AbsenceStepsPassOnSilenceAndFailOnOutput) {
    Session s;
    // The first read holds "two" back until Enter is typed, which makes the silence certain. The
    // second keeps the shell alive after it.
    ASSERT_TRUE(E2e::StartProgram(s, Shell("printf 'one'; read x; printf 'two'; read y")));
    RunScript(s, R"(
        wait local "one"
        expect local quiet
        expect local no "two"
        local "\r"
        wait local "two"
    )");
    Session t;
    ASSERT_TRUE(E2e::StartProgram(t, Shell("printf 'one'; read x; printf 'two'; read y")));
    RunScript(t, R"(
        wait local "one"
        local "\r"
    )");
    EXPECT_SCRIPT_FAILS(t, R"(expect local no "two")", "\"two\" arrived on the local side");
}

TEST(Harness, DrawsTheConsoleScreenWithPositionsAndColours) {
    Session s;
    // Escape sequences give row before column, the script steps column before row: 5;9H is "9 5".
    // JOHN SMITH fills columns 9 to 18, leaving Y at 19 and B at 20. 1;33 is bold colour 3, and
    // the 0 in 0;34 drops the bold. The last text has 20 characters, so the cursor rests at column
    // 21.
    ASSERT_TRUE(E2e::StartProgram(
        s, Shell("printf '\\033[2J\\033[5;9HJOHN SMITH\\033[1;33mY\\033[0;34mB\\033[22;1HNo such user "
                 "exists.\\033[0m'; read x")));
    RunScript(s, R"(
        expect screen local 9 5 "JOHN SMITH"
        expect row local 5 "        JOHN SMITHYB"
        expect screen local 1 22 "No such user exists."
        expect colour local 19 5 3 bold
        expect colour local 20 5 4 normal
        expect colour local 9 5 default
        expect cursor local 21 22
    )");
    // The shell waits at read and the screen will not change, so the short timeout bounds the wait
    // for this failure.
    EXPECT_SCRIPT_FAILS(s, "timeout 200\nexpect screen local 9 5 \"JANE\"",
                        "shows \"JOHN\" at 9,5");
    EXPECT_SCRIPT_FAILS(s, "timeout 200\nexpect colour local 19 5 3 normal", "3 bold");
}

TEST(Harness, TheConsoleIsEightyByTwentyFiveAndItsControllingTerminal) {
    Session s;
    // stty prints rows before columns. Opening /dev/tty works only with a controlling terminal,
    // and ctty is echoed only if that write succeeded.
    ASSERT_TRUE(E2e::StartProgram(s, Shell("stty size; tty -s && printf 'is a tty '; "
                                           "printf 'x' > /dev/tty && echo ctty")));
    RunScript(s, R"(
        expect local "25 80"
        expect local "is a tty "
        expect local "xctty"
        expect exit 0
    )");
}

TEST(Harness, ReadsTheConsoleAsUtf8OrAsCodePage437ByLocale) {
    Session utf8;
    // Six bytes make two characters: E2 95 94 and E2 95 90. They stand on row 2 because the
    // charmap name took row 1.
    ASSERT_TRUE(E2e::StartProgram(utf8, Shell("locale charmap; printf '\\342\\225\\224\\342\\225\\220'; read x")));
    RunScript(utf8, R"(
        expect local "UTF-8"
        expect screen local 1 2 "╔═"
    )");
    // Here each byte is one character: C9, CD, 80, E1 and FE in code page 437.
    E2e::SpawnOptions c = Shell("locale charmap; printf '\\311\\315\\200\\341\\376'; read x");
    c.utf8 = false;
    Session cp437;
    ASSERT_TRUE(E2e::StartProgram(cp437, c));
    RunScript(cp437, R"(
        expect local "ANSI_X3.4-1968"
        expect screen local 1 2 "╔═Çß■"
    )");
}

TEST(Harness, TheCallersLineCarriesBytesBothWaysAsCodePage437) {
    Session s;
    // Raw mode without echo is set before anything is printed, so head gets its three bytes
    // without a newline and the line does not send them back.
    ASSERT_TRUE(E2e::StartProgram(
        s, {.program = "/bin/sh",
            .args = {"-c",
                     "exec 3<>\"$KIVRA_PORT\"; stty raw -echo <&3; printf '\\033[3;5f\\311\\315\\273' >&3; "
                     "head -c 3 <&3; printf ' got'"},
            .callerLine = true}));
    // The screen step leaves the mark alone, so the same bytes can still be matched after it.
    // Matching them also proves raw mode is on before "abc" is typed.
    RunScript(s, R"(
        expect screen line 5 3 "╔═╗"
        expect line "\e[3;5f\xc9\xcd\xbb"
        line "abc"
        expect local "abc got"
        expect exit 0
    )");
}

TEST(Harness, HangupEndsTheCallersLine) {
    Session s;
    // The semicolon after cat lets the shell go on however the hang-up ends the read, so "dropped"
    // and code 7 follow.
    ASSERT_TRUE(E2e::StartProgram(
        s, {.program = "/bin/sh",
            .args = {"-c", "exec 3<>\"$KIVRA_PORT\"; stty raw -echo <&3; printf 'up' >&3; "
                           "cat <&3; printf 'dropped'; exit 7"},
            .callerLine = true}));
    RunScript(s, R"(
        wait line "up"
        hangup
        expect local "dropped"
        expect exit 7
    )");
    EXPECT_SCRIPT_FAILS(s, "line \"x\"", "there is no caller's line");
}

TEST(Harness, TellsWhetherTheLineWasEverSetUp) {
    Session untouched;
    ASSERT_TRUE(E2e::StartProgram(untouched, {.program = "/bin/true", .callerLine = true}));
    RunScript(untouched, R"(
        expect exit 0
        expect line settings untouched
    )");
    Session setUp;
    ASSERT_TRUE(E2e::StartProgram(
        setUp, {.program = "/bin/sh", .args = {"-c", "stty raw < \"$KIVRA_PORT\""}, .callerLine = true}));
    // The exit is awaited first, so stty has certainly done its work when the settings are
    // checked.
    RunScript(setUp, "expect exit 0");
    EXPECT_SCRIPT_FAILS(setUp, "expect line settings untouched", "the caller's line was set up");
}

TEST(Harness, SignalsEndTheProgramWithTheirCode) {
    struct Case { const char* signal; int code; };
    // The code is 128 plus the signal's number: TERM is 15, giving 143, and KILL is 9, giving 137.
    const Case cases[] = {{"TERM", 143}, {"INT", 130}, {"HUP", 129}, {"KILL", 137}};
    for (const Case& c : cases) {
        Session s;
        // Without arguments cat waits for console input, so only the signal ends it.
        ASSERT_TRUE(E2e::StartProgram(s, {.program = "/bin/cat"}));
        RunScript(s, "expect running\nsignal " + std::string(c.signal) + "\nexpect exit " +
                         std::to_string(c.code));
    }
}

TEST(Harness, ProvesTheConsoleSettingsRestoredOrNot) {
    Session restored;
    ASSERT_TRUE(E2e::StartProgram(restored, Shell("s=$(stty -g); stty raw -echo; stty \"$s\"")));
    RunScript(restored, R"(
        expect exit 0
        expect settings restored
    )");
    Session whileRunning;
    // "ok" is printed after the switch to raw mode, so waiting for it avoids checking too early.
    // In raw mode head returns on one byte without Enter, and the saved settings are then put
    // back.
    ASSERT_TRUE(E2e::StartProgram(
        whileRunning, Shell("s=$(stty -g); stty raw -echo; printf ok; head -c 1 >/dev/null; stty \"$s\"")));
    RunScript(whileRunning, R"(
        wait local "ok"
        expect settings raw
        local "x"
        expect exit 0
        expect settings restored
    )");
    EXPECT_SCRIPT_FAILS(whileRunning, "expect settings raw", "not in raw mode");
    Session leftRaw;
    ASSERT_TRUE(E2e::StartProgram(leftRaw, Shell("stty raw -echo")));
    RunScript(leftRaw, "expect exit 0");
    EXPECT_SCRIPT_FAILS(leftRaw, "expect settings restored", "were not restored: c_iflag");
}

TEST(Harness, ACleanEnvironmentWithTheGivenVariables) {
    // Set in the test's own process, to show that the program does not inherit it: its brackets
    // must come out empty.
    setenv("KIVRA_PORT", "/dev/leaked", 1);
    Session s;
    E2e::SpawnOptions options = Shell("echo \"[$RA][$KIVRA_PORT][$LC_ALL][$EXTRA]\"");
    options.env = {{"RA", "/bbs"}, {"EXTRA", "x"}, {"LC_ALL", ""}};
    ASSERT_TRUE(E2e::StartProgram(s, options));
    RunScript(s, R"(
        expect local "[/bbs][][][x]"
        expect exit 0
    )");
    unsetenv("KIVRA_PORT");
}

TEST(Harness, DevNullAsConsoleInput) {
    Session s;
    // On /dev/null read meets the end of input at once and returns 1, which $? then shows.
    ASSERT_TRUE(E2e::StartProgram(
        s, {.program = "/bin/sh", .args = {"-c", "read x; echo \"end $?\""},
            .localInput = E2e::LocalInput::DevNull}));
    RunScript(s, R"(
        expect local "end 1"
        expect exit 0
    )");
}

TEST(Harness, RecordStepsReadUsersBbsOfTheBbsFolder) {
    // BOB's flags are one byte per group, lowest bit first: 1 in the first gives "X-------" in
    // FlagsA, and 128 in the fourth gives "-------X" in FlagsD.
    Fixtures::BbsFolder bbs({.users = {Fixtures::MakeUser({.name = "JOHN SMITH", .security = 10}),
                                       Fixtures::MakeUser({.name = "BOB", .flags = {1, 0, 0, 128}})}});
    Session s;
    // A stand-in for the door that changes one byte: the second letter of
    // record 0's name. It runs where the door would, with RA set.
    ASSERT_TRUE(E2e::StartDoor(
        s, bbs,
        {.args = {"-c", "[ \"$RA\" = \"$PWD\" ] || exit 9; printf X | dd of=Users.Bbs bs=1 seek=2 "
                        "conv=notrunc 2>/dev/null"},
         .program = "/bin/sh"}));
    // Exit 0 also proves that RA equals the working directory, since the shell leaves with 9
    // otherwise. notrunc keeps the rest of the file, so both records remain.
    RunScript(s, R"(
        expect exit 0
        expect records 2
        expect record 0 Name "JXHN SMITH"
        expect record 0 Security "10"
        expect record 1 FlagsA "X-------"
        expect record 1 FlagsD "-------X"
    )");
    EXPECT_SCRIPT_FAILS(s, "expect users unchanged", "first difference at byte 2 (record 0)");
    // Records count from 0, so 2 is the first number past the end.
    EXPECT_SCRIPT_FAILS(s, "expect record 2 Name \"X\"", "holds 2 records, no record 2");
    EXPECT_SCRIPT_FAILS(s, "expect record 0 Nam \"X\"", "no field Nam");
}

TEST(Harness, AWaitThatNeverHoldsFailsWithADump) {
    Session s;
    ASSERT_TRUE(E2e::StartProgram(s, Shell("printf 'Command? '; read x")));
    RunScript(s, "wait local \"Command? \"");
    std::string failure = FailureOf(s, "timeout 300\nexpect local \"never\"");
    EXPECT_NE(failure.find("script line 2: expect local \"never\""), std::string::npos) << failure;
    EXPECT_NE(failure.find("timed out waiting for \"never\""), std::string::npos) << failure;
    EXPECT_NE(failure.find(" 1|Command?"), std::string::npos) << "the dump shows the screen:\n"
                                                              << failure;
    EXPECT_SCRIPT_FAILS(s, "expect nonsense", "no step has this form");
    // C++ reduces the doubled backslash, so the script parser sees \q.
    EXPECT_SCRIPT_FAILS(s, "local \"\\q\"", "unknown escape");
}

}  // namespace
