// The command prompt as the caller and the sysop meet it: the answer area
// blanked before every key, the key echoed as typed to the caller and
// upper-cased on the console, the blank swallowed, cursor keys from either
// side, the caller's hang-up, and "q".
#include <gtest/gtest.h>

#include "tests/e2e/door_session.h"

namespace {

using Fixtures::BbsFolder;
using Fixtures::MakeUser;

const UserRecord kJohn = MakeUser({.name = "JOHN SMITH", .security = 10});
const UserRecord kBob = MakeUser({.name = "BOB NEWMAN", .security = 20});
const UserRecord kAnn = MakeUser({.name = "ANN LEE", .security = 30});

// A remote caller at the first prompt: both prompt clearings seen, the
// marks just past them.
class CommandKey : public testing::Test {
protected:
    BbsFolder bbs{Fixtures::BbsSpec{.users = {kJohn, kBob, kAnn}, .exitInfo = DoorE2e::RemoteCaller()}};
    E2e::Session s;

    void SetUp() override {
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
        ASSERT_TRUE(RunScript(s, R"(
            expect line $prompt
            expect local $localprompt
        )"));
    }
};

TEST_F(CommandKey, BlanksFortyTwoColumnsInTextColourFromColumn37) {
    RunScript(s, R"(
        expect cursor line 37 20
        expect cursor local 37 20
        expect colour line 37 20 6 bold
        expect colour line 78 20 6 bold
        expect colour local 78 20 6 bold
        expect screen line 28 20 "Command?"
        line "k"
        expect line next "k" $prompt
        expect screen line 37 20 " "
        expect screen local 37 20 " "
    )");
}

// Keys not in the command table do nothing beyond their echo, so the next
// thing either side sees is the blanking of the next prompt.
TEST_F(CommandKey, EchoesAsTypedToTheCallerAndUpperCasedOnTheConsole) {
    struct Case { const char* side; const char* typed; const char* toCaller; const char* local; };
    const Case cases[] = {
        {"line", "k", "k", "K"}, {"line", "9", "9", "9"}, {"line", "W", "W", "W"},
        {"local", "w", "w", "W"}, {"local", "y", "y", "Y"}, {"local", "K", "K", "K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.side) + " " + c.typed);
        RunScript(s, std::string(c.side) + " \"" + c.typed + "\"\n" +
                         "expect line next \"" + c.toCaller + "\" $prompt\n" +
                         "expect local next \"" + c.local + "\" $localprompt\n");
    }
}

// A lower-case command letter acts as its capital: the caller's "n" is
// echoed to him as "n", shown as "N" on the console, and opens the name.
TEST_F(CommandKey, ALowerCaseCommandActsAsItsCapital) {
    RunScript(s, R"(
        line "n"
        expect line next "n\e[5;9f"
        expect local next "N\e[5;9H"
        line "\r"
        expect line $prompt
    )");
}

TEST_F(CommandKey, ABlankFromEitherSideIsSwallowed) {
    RunScript(s, R"(
        line " "
        local " "
        expect line quiet
        expect local quiet
        line "y"
        expect line next "y" $prompt
        expect local next "Y" $localprompt
    )");
}

// The caller's ESC [ D is the Left key whole: nothing of it is echoed, and
// the move's values come straight after the prompt it was typed at.
TEST_F(CommandKey, TheCallersEscBracketDIsLeftWhole) {
    RunScript(s, R"(
        line "\e[D"
        expect line next "\e[5;9f"
        expect line $prompt
        expect screen line 9 5 "ANN LEE "
        line "k"
        expect line next "k" $prompt
    )");
}

TEST_F(CommandKey, LocalCursorKeysAreNotEchoed) {
    struct Case { const char* what; const char* bytes; };
    const Case cases[] = {
        {"Left", "\\e[D"}, {"Right", "\\e[C"}, {"Left, SS3 form", "\\eOD"},
        {"Up", "\\e[A"}, {"Down", "\\eOB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunScript(s, std::string("local \"") + c.bytes + R"("
            expect line no "<" $prompt
            expect line no ">" $prompt
            expect local no "<" $localprompt
            expect local no ">" $localprompt
            expect line $prompt
            expect local $localprompt
            local "k"
            expect line "k" $prompt
            expect local "K" $localprompt
        )");
    }
}

// Cursor keys from either side are the moves: Left and Right step through
// the file with wrap-around, Home and End jump to its ends. The caller's
// terminal sends ESC [ K for End.
TEST_F(CommandKey, CursorKeysFromEitherSideMoveBetweenUsers) {
    RunScript(s, R"(
        expect screen line 9 5 "JOHN SMITH "
        line "\e[D"
        expect screen line 9 5 "ANN LEE    "
        expect screen local 9 5 "ANN LEE    "
        local "\e[C"
        expect screen line 9 5 "JOHN SMITH "
        local "\eOD"
        expect screen line 9 5 "ANN LEE    "
        line "\e[C"
        expect screen line 9 5 "JOHN SMITH "
        line "\e[K"
        expect screen line 9 5 "ANN LEE    "
        line "\e[H"
        expect screen line 9 5 "JOHN SMITH "
        local "\e[F"
        expect screen local 9 5 "ANN LEE    "
        local "\e[H"
        expect screen local 9 5 "JOHN SMITH "
        local "\e[4~"
        expect screen local 9 5 "ANN LEE    "
        local "\e[1~"
        expect screen local 9 5 "JOHN SMITH "
    )");
}

// Up and Down mean nothing at the prompt: the door only asks again.
TEST_F(CommandKey, UpAndDownOnlyAskAgain) {
    RunScript(s, R"(
        local "\e[A"
        expect line next $prompt
        expect local next $localprompt
        local "\e[B"
        expect line next $prompt
        local "w"
        expect line next "w" $prompt
    )");
}

// A lone ESC on the console becomes the key 27 once nothing follows it;
// the caller sees it echoed as typed.
TEST_F(CommandKey, ALoneEscOnTheConsoleIsAKey) {
    RunScript(s, R"(
        local "\e"
        expect line next "\e" $prompt
        expect local $localprompt
    )");
}

// ESC and a key typed at once on the console (quickly, pasted, or as a
// terminal sends Alt and a key) are two keys: the ESC is echoed and does
// nothing, the key after it acts.
TEST_F(CommandKey, EscAndAKeyAtOnceOnTheConsoleAreTwoKeys) {
    RunScript(s, R"(
        local "\e0"
        expect line next "\e" $prompt "0"
        expect line $prompt
        local "\eq"
        expect line next "\e" $prompt "q"
        expect exit 0
        expect record 0 Attribute "1"
        expect record 0 Name "JOHN SMITH"
    )");
}

TEST_F(CommandKey, HangUpAtThePromptIsCarrierLost) {
    RunScript(s, R"(
        hangup
        expect exit 1
        expect local "Carrier lost"
        expect users unchanged
        expect settings restored
    )");
}

// The character after the caller's "[" is awaited with the carrier watched
// like any other key.
TEST_F(CommandKey, HangUpAfterABracketIsCarrierLost) {
    RunScript(s, R"(
        line "["
        expect running
        hangup
        expect exit 1
        expect local "Carrier lost"
        expect users unchanged
    )");
}

// "*" clears the message line before its notice, on both sides, and sends
// no colour of its own.
TEST_F(CommandKey, StarClearsTheMessageLineThenShowsItsNotice) {
    RunScript(s, R"(
        line "*"
        expect line next "*\e[22;1f\e[K\r\n\e[22;1fFunction only available is Search and Report" $prompt
        expect local next "*\e[22;1H\e[K\r\n\e[22;1HFunction only available is Search and Report" $localprompt
        expect row line 22 "Function only available is Search and Report"
        expect row local 22 "Function only available is Search and Report"
    )");
}

TEST_F(CommandKey, QClearsBothScreensAndEndsWithZero) {
    RunScript(s, R"(
        line "q"
        expect line next "q\e[2J"
        expect local next "Q\e[2J\e[H"
        expect exit 0
        expect blank line
        expect blank local
        expect users unchanged
        expect settings restored
    )");
}

// "q" writes the record on the form back at its own place: the sysop's
// edit goes over the record as the BBS left it while the door waited, and
// the record beside it is left alone.
TEST_F(CommandKey, QWritesTheRecordBack) {
    RunScript(s, R"(
        line "lBERGEN\r"
        expect line $prompt
    )");
    UserRecord john = kJohn, bob = kBob;
    john.TimesCalled.Set(5);
    bob.Location.Assign("BY THE BBS");
    Fixtures::WriteUsersBbs(bbs.UsersPath(), {john, bob, kAnn});
    RunScript(s, R"(
        line "Q"
        expect exit 0
        expect records 3
    )");
    john.Location.AssignPadded("BERGEN");
    EXPECT_EQ(Fixtures::RecordBytes(bbs.Users()[0]), Fixtures::RecordBytes(john));
    EXPECT_EQ(Fixtures::RecordBytes(bbs.Users()[1]), Fixtures::RecordBytes(bob));
}

}  // namespace

namespace {

// An edit lives in memory until the record is written back: "q" writes it,
// a hang-up loses it and leaves Users.Bbs as it was.
TEST_F(CommandKey, AnEditReachesUsersBbsOnQAndIsLostOnHangUp) {
    RunScript(s, R"(
        line "n"
        expect line "\e[5;9f"
        line "BOB\r"
        expect line $prompt
        expect screen line 9 5 "BOBN SMITH "
        hangup
        expect exit 1
        expect users unchanged
    )");
    E2e::Session again;
    ASSERT_TRUE(DoorE2e::StartRemote(again, bbs));
    RunScript(again, R"(
        expect line $prompt
        line "n"
        expect line "\e[5;9f"
        line "BOB\r"
        expect line $prompt
        line "q"
        expect exit 0
        expect record 0 Name "BOBN SMITH"
        expect record 1 Name "BOB NEWMAN"
        expect records 3
    )");
}

}  // namespace
