// The X command through the real door: the user's entry on both screens,
// the key that ends the wait, both screens cleared and then the form drawn
// (which clears again), the values back afterwards, the
// messages for no entry and no file, and a hang-up during the wait.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/e2e/door_session.h"
#include "tests/e2e/extras_door.h"

namespace {

using E2e::RunScript;
using Fixtures::BbsFolder;
using Fixtures::MakeUser;

// A line with its star in the first column opens an entry, which runs to the next such line or the
// end of the file. JOHN SMITH's header carries text after the name, and his entry holds an empty
// line, an indented star that must stay ordinary text, and a colour sequence. Entries before and
// after his show whether the door starts or stops at the wrong place.
const std::string kInfo =
    "Notes about the callers of this board\r\n"
    "* BOB NEWMAN\r\n"
    "Bob's line\r\n"
    "* JOHN SMITH   since 1994\r\n"
    "\r\n"
    "Calls at night.\r\n"
    " * not a header\r\n"
    "\x1b[1;31mRed note\x1b[0m\r\n"
    "* ANN LEE\r\n"
    "last line without an end";

// The order matters to the scripts: the door opens on JOHN SMITH, one ">" leads to ANN LEE and two
// lead to ZED. ZED has no header in kInfo, so he is the user for the case without an entry.
Fixtures::BbsSpec Bbs() {
    return {.users = {MakeUser({.name = "JOHN SMITH", .password = "PW", .security = 20}),
                      MakeUser({.name = "ANN LEE", .security = 10}),
                      MakeUser({.name = "ZED", .security = 10})},
            .exitInfo = DoorE2e::RemoteCaller()};
}

class InfoE2e : public testing::Test {
protected:
    // Declared before the session and so destroyed after it.
    BbsFolder bbs{Bbs()};
    E2e::Session s;

    // Returns void because the ASSERT macros need it. The info path is relative to the door's
    // working directory.
    void Start(const std::string& infoPath = "knownus.bbs", bool remote = true) {
        Fixtures::WriteFileBytes(bbs.Path("knownus.bbs"), kInfo);
        // The empty macro path is padded too, so the block holds 80 blanks there.
        std::string door = ExtrasE2e::PatchedDoor(bbs, infoPath, "");
        if (remote)
            ASSERT_TRUE(DoorE2e::StartRemote(s, bbs, {.args = {"1"}, .program = door}));
        else {
            // The sysop logged on at the console.
            Fixtures::WriteExitInfo(bbs.Path("ExitInfo.Bbs"), {.firstWord = 0});
            ASSERT_TRUE(DoorE2e::StartLocal(s, bbs, {.program = door}));
        }
    }
};

TEST_F(InfoE2e, TheEntryOnBothScreensThenTheFormAgain) {
    Start();
    // Positions are column, then row. John's five lines fill rows 1 to 5, so the key prompt stands
    // on row 6; its 17 characters leave the cursor in column 18. The marks are set before the key
    // is sent, so that "next" compares just the bytes that follow it.
    RunScript(s, R"(
        expect line $prompt
        line "x"
        wait screen line 1 6 "Press any key...."
        expect row line 1 "* JOHN SMITH   since 1994"
        expect row line 2 ""
        expect row line 3 "Calls at night."
        expect row line 4 " * not a header"
        expect row line 5 "Red note"
        expect colour line 1 5 1 bold
        expect row line 6 "Press any key...."
        expect row line 7 ""
        expect cursor line 18 6
        expect row local 1 "* JOHN SMITH   since 1994"
        expect row local 3 "Calls at night."
        expect row local 5 "Red note"
        expect row local 6 "Press any key...."
        expect line no "Bob's line"
        expect line no "ANN LEE"
        expect running
        mark line
        mark local
        line "\r"
        expect line next "\e[2J\e[2J\e[0;0;31m"
        expect local next "\e[2J\e[H\e[2J\e[H\e[0;0;31m"
        expect line $prompt
        expect screen line 2 2 ">)Next"
        expect screen line 9 5 "JOHN SMITH"
        expect screen local 9 5 "JOHN SMITH"
        expect screen line 13 7 "■■■■■■■"
        expect screen line 61 9 "   20"
        line "q"
        expect exit 0
        expect users unchanged
    )");
}

// The last entry of the file, its last line without a line end.
TEST_F(InfoE2e, TheLastEntryOfTheFile) {
    Start();
    // Ann's two lines put the key prompt on row 3. The key comes from the console here, so either
    // side can end the wait the caller began, and the form returns to Ann, not to the first user.
    RunScript(s, R"(
        expect line $prompt
        line ">"
        expect screen line 9 5 "ANN LEE"
        expect line $prompt
        line "x"
        wait screen line 1 3 "Press any key...."
        expect row line 1 "* ANN LEE"
        expect row line 2 "last line without an end"
        local "k"
        expect line "k"
        expect line $prompt
        expect screen line 9 5 "ANN LEE"
        line "q"
        expect exit 0
    )");
}

TEST_F(InfoE2e, NoEntryNoFile) {
    struct {
        const char* path;
        std::string message;
    } cases[] = {
        {"knownus.bbs", "No Info found."},
        {"", "Infofile not found."},
        {"none.bbs", "Infofile not found."},
        // A FIFO is no file: said at once, never waited on for a writer.
        {"fifo.bbs", "Infofile not found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TearDown();
        // The path is part of the program's bytes, so each case needs its own patched copy and a
        // new start.
        BbsFolder other{Bbs()};
        if (std::string(c.path) == "fifo.bbs") {
            ASSERT_EQ(mkfifo(other.Path(c.path).c_str(), 0644), 0);
        }
        // Written in every case, so "Infofile not found." can come only from the patched path.
        Fixtures::WriteFileBytes(other.Path("knownus.bbs"), kInfo);
        E2e::Session session;
        ASSERT_TRUE(DoorE2e::StartRemote(
            session, other, {.args = {"1"}, .program = ExtrasE2e::PatchedDoor(other, c.path, "")}));
        session.names["message"] = c.message;
        // The message goes on row 22 without clearing the screen: the cursor returns to row 5,
        // column 9, and the form is still there around it.
        RunScript(session, R"(
            expect line $prompt
            line ">"
            expect line $prompt
            line ">"
            expect line $prompt
            expect screen line 9 5 "ZED"
            line "x"
            expect line "\e[22;1f\e[K\r\n\e[22;1f" $message "\e[5;9f"
            expect line $prompt
            expect screen line 1 22 $message
            expect screen local 1 22 $message
            expect screen line 2 2 ">)Next"
            expect screen line 9 5 "ZED"
            line "q"
            expect exit 0
        )");
    }
}

// The wait ends with the caller's hang-up, and the door with it.
TEST_F(InfoE2e, AHangUpDuringTheWaitEndsIt) {
    Start();
    // Hanging up only once the key prompt is on the screen makes sure that the door is in the wait
    // and not at the command prompt.
    RunScript(s, R"(
        expect line $prompt
        line "x"
        wait screen line 1 6 "Press any key...."
        hangup
        expect exit 1
        expect users unchanged
        expect settings restored
    )");
}

// StartLocal names a port that cannot be opened, so exit code 0 also shows that X leaves the line
// alone in local mode.
TEST_F(InfoE2e, TheSysopAtTheConsole) {
    Start("knownus.bbs", false);
    RunScript(s, R"(
        expect local $localprompt
        local "x"
        wait screen local 1 6 "Press any key...."
        expect row local 1 "* JOHN SMITH   since 1994"
        local " "
        expect local $localprompt
        expect screen local 9 5 "JOHN SMITH"
        local "q"
        expect exit 0
    )");
}

}  // namespace
