// Moving between users through the real door: wrap-around at both ends,
// records above the caller's level never shown by any move, the jump by
// number, and new users appended exactly once, with every edit kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/script_runner.h"

namespace {

using E2e::RunScript;
using E2e::Session;
using Fixtures::BbsFolder;
using Fixtures::MakeUser;

// HIGH records are above a caller of level 100.
BbsFolder Mixed() {
    // Levels 10 and 100 are open to the caller and 101 is the first that is not, so only records 1
    // and 3 may be shown. The hidden ones stand at both ends and in the middle: a move forward
    // from 3 must pass 4, wrap, pass 0 and land on 1. Level 65535 would be -1 as a signed 16-bit
    // number and pass a signed comparison.
    return BbsFolder({.users = {MakeUser({.name = "HIGH ZERO", .security = 200}),
                                MakeUser({.name = "ONE", .security = 10}),
                                MakeUser({.name = "HIGH TWO", .security = 101}),
                                MakeUser({.name = "THREE", .security = 100}),
                                MakeUser({.name = "HIGH FOUR", .security = 65535})},
                      .exitInfo = Fixtures::ExitInfoFields{.firstWord = 1, .callerSecurity = 100}});
}

// $prompt: the command prompt cleared for the next key, the sign that the
// values have all gone out and the door waits.
bool Start(Session& s, const BbsFolder& bbs) {
    // Row 20 is blanked from column 37 to 78 and the cursor put back at 37.
    s.names["prompt"] = "\x1b[20;37f\x1b[0;1;36m" + std::string(42, ' ') + "\x1b[20;37f";
    return E2e::StartDoor(s, bbs, {.args = {"1"}, .callerLine = true});
}

// Searches all the bytes each side received, not the final screen, so a name that was shown and
// then overwritten still counts. It relies on hidden users, and no others, having HIGH in their
// names.
void ExpectNothingHighShown(const Session& s) {
    EXPECT_EQ(s.process.lineBytes.find("HIGH"), std::string::npos);
    EXPECT_EQ(s.process.localBytes.find("HIGH"), std::string::npos);
}

TEST(DoorNavigation, EveryMoveWrapsAndStepsOverRecordsAboveTheCaller) {
    BbsFolder bbs = Mixed();
    Session s;
    ASSERT_TRUE(Start(s, bbs));
    // Screen positions are column first, then row. With two permitted records every move switches
    // between 1 and 3, so no wait can be met by what the previous move left on the screen. "Of
    // 4" is the last record's number, counted from 0, not the number of users.
    RunScript(s, R"(
        wait screen line 9 5 "ONE  "
        expect screen line 61 18 "    1 Of     4"
        line ">"
        wait screen line 61 18 "    3"
        expect screen line 9 5 "THREE"
        line "."
        wait screen line 61 18 "    1"
        line ","
        wait screen line 61 18 "    3"
        line "<"
        wait screen line 61 18 "    1"
        # Home and End from the caller's terminal.
        line "\e[K"
        wait screen line 61 18 "    3"
        line "\e[H"
        wait screen line 61 18 "    1"
        # And from the console's arrow and Home/End keys.
        local "\e[F"
        wait screen local 61 18 "    3"
        local "\e[D"
        wait screen local 61 18 "    1"
        local "\e[C"
        wait screen local 61 18 "    3"
        local "\e[H"
        wait screen local 61 18 "    1"
        line "q"
        expect exit 0
        expect users unchanged
    )");
    ExpectNothingHighShown(s);
}

TEST(DoorNavigation, EditIsWrittenBackBeforeTheMove) {
    BbsFolder bbs = Mixed();
    Session s;
    ASSERT_TRUE(Start(s, bbs));
    // The records are checked while the door still runs, so an edit saved only on quitting would
    // fail. The blanks in "UNO  " prove that the last letters of THREE were cleared.
    RunScript(s, R"(
        wait line $prompt
        line "n" "UNO\r" ">"
        wait screen line 9 5 "THREE"
        expect record 1 Name "UNO"
        line "c" "7\r" "<"
        wait screen line 9 5 "UNO  "
        expect record 3 Credit "7"
    )");
}

// "," is "<" by another key: the edit goes back into its record before the
// move, and nothing else of the file changes.
TEST(DoorNavigation, CommaWritesTheEditBackBeforeStepping) {
    BbsFolder bbs = Mixed();
    std::vector<UserRecord> want = bbs.Users();
    // Record 1 is the one on the form at the start, because record 0 is hidden.
    want[1].Credit.Set(9);
    Session s;
    ASSERT_TRUE(Start(s, bbs));
    // Stepping back from 1 passes 0, wraps, passes 4 and lands on 3.
    RunScript(s, R"(
        wait line $prompt
        line "c" "9\r" ","
        wait screen line 9 5 "THREE"
        wait screen line 61 18 "    3"
    )");
    const std::vector<UserRecord> after = bbs.Users();
    // The loop below indexes after by want's size, so a shorter file must stop the test here.
    ASSERT_EQ(after.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k)
        EXPECT_EQ(Fixtures::RecordBytes(after[k]), Fixtures::RecordBytes(want[k])) << "record " << k;
}

TEST(DoorNavigation, GotoAcceptsAndRefuses) {
    BbsFolder bbs = Mixed();
    Session s;
    ASSERT_TRUE(Start(s, bbs));
    // The prompt fills columns 37 to 52, which leaves a blank before the cursor at 54. Number 5 is
    // the first past the end, while 4 exists but is hidden, and both get the same words. Before
    // "4\r" the script waits for the 20 cells of the old message to go blank, or that message
    // would satisfy the next wait.
    RunScript(s, R"(
        wait line $prompt
        line "g"
        wait screen line 37 20 "g. User number ?"
        wait screen local 37 20 "G. User number ?"
        expect cursor line 54 20
        line "3\r"
        wait screen line 9 5 "THREE"
        expect screen line 61 18 "    3"
        expect screen line 1 22 "                    "
        # Past the end: refused, the form keeps its user.
        line "g" "5\r"
        wait screen line 1 22 "No such user exists."
        wait screen local 1 22 "No such user exists."
        expect screen line 9 5 "THREE"
        # Above the caller's level: refused the same way.
        line "g"
        wait screen line 1 22 "                    "
        line "4\r"
        wait screen line 1 22 "No such user exists."
        expect screen line 61 18 "    3"
        line "g" "1\r"
        wait screen line 9 5 "ONE  "
        line "q"
        expect exit 0
        expect users unchanged
    )");
    ExpectNothingHighShown(s);
}

TEST(DoorNavigation, GotoWithEnterAloneShowsRecordZero) {
    BbsFolder bbs({.users = {MakeUser({.name = "ZERO", .security = 1}),
                             MakeUser({.name = "ONE", .security = 1})},
                   .exitInfo = Fixtures::ExitInfoFields{.firstWord = 1, .callerSecurity = 100}});
    Session s;
    ASSERT_TRUE(Start(s, bbs));
    // The step to ONE comes first because the door starts on record 0, where a jump to 0 would
    // change nothing to wait for.
    RunScript(s, R"(
        wait line $prompt
        line ">"
        wait screen line 9 5 "ONE "
        line "g\r"
        wait screen line 9 5 "ZERO"
        expect screen line 61 18 "    0"
    )");
}

TEST(DoorNavigation, NewUserThenNextAppendsOneTemplateRecord) {
    BbsFolder bbs = Mixed();
    Session s;
    ASSERT_TRUE(Start(s, bbs));
    // The new user is numbered 5, the place it will take, but the file grows only when ">" writes
    // it. The second "@" leaves the form looking the same, so there is nothing to wait for and the
    // script sleeps instead.
    RunScript(s, R"(
        wait line $prompt
        line "@"
        wait screen line 9 5 "New User "
        expect screen line 13 6 "Location "
        expect screen line 37 18 "00:00 at 01-01-90"
        expect screen line 61 18 "    5 Of     5"
        expect users unchanged
        # Twice: the untouched new record is dropped, the number stays.
        line "@"
        sleep 200
        line ">"
        wait screen line 9 5 "ONE "
        expect records 6
        line "q"
        expect exit 0
        expect records 6
    )");
    auto users = bbs.Users();
    ASSERT_EQ(users.size(), 6u);
    EXPECT_EQ(Fixtures::RecordBytes(users[5]), Fixtures::RecordBytes(NewUserTemplate()));
    ExpectNothingHighShown(s);
}

TEST(DoorNavigation, NewUserKeepsTheEditOnTheForm) {
    BbsFolder bbs = Mixed();
    Session s;
    ASSERT_TRUE(Start(s, bbs));
    // Each "@" first saves an edited form: record 1 in its place, then FIRST NEW appended as 5,
    // which makes the next new user 6. Before End the form already reads "New User", so the script
    // waits for the name to be sent again rather than looking at the screen.
    RunScript(s, R"(
        wait line $prompt
        line "n" "EDITED\r" "@"
        wait screen line 9 5 "New User "
        expect record 1 Name "EDITED"
        line "n" "FIRST NEW\r" "@"
        wait screen line 61 18 "    6 Of     6"
        expect records 6
        expect record 5 Name "FIRST NEW"
        # End writes the new record and shows it again as the last one.
        mark line
        line "\e[K"
        wait line "\e[5;9f\e[0;1;33mNew User "
        expect records 7
        line "q"
        expect exit 0
        expect record 6 Name "New User"
    )");
}

TEST(DoorNavigation, AFileWithNoPermittedRecordEndsWithCodeFour) {
    // Level 101 is just one too high; 60000 would be negative as a signed 16-bit number and
    // wrongly pass.
    BbsFolder bbs({.users = {MakeUser({.name = "HIGH A", .security = 101}),
                             MakeUser({.name = "HIGH B", .security = 60000})},
                   .exitInfo = Fixtures::ExitInfoFields{.firstWord = 1, .callerSecurity = 100}});
    Session s;
    ASSERT_TRUE(Start(s, bbs));
    // No key is sent and no prompt awaited, since the door ends by itself.
    RunScript(s, R"(
        expect exit 4
        expect local "Users.Bbs Not found in path pointed to by Config.Ra"
        expect users unchanged
    )");
    ExpectNothingHighShown(s);
}

}  // namespace
