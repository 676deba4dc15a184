// The form through the real door, on both screens as terminals draw them:
// the frame's lines in their columns and every row 79 columns wide, the
// values of a varied record in their slots, box drawing on a UTF-8 console
// while the caller still receives code page 437, edits that reach Users.Bbs,
// and type-ahead that is never lost.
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

// A caller of level 100 on the line, the console in a UTF-8 locale.
// $prompt: the command prompt cleared for the next key, the sign that the
// values have all gone out and the door waits.
bool StartRemote(Session& s, const BbsFolder& bbs, bool utf8 = true) {
    // The 42 blanks start at column 37 and end at 78, just inside the frame's right edge at 79,
    // and the cursor then returns to 37. The name has to be set before a script that uses $prompt
    // is run.
    s.names["prompt"] = "\x1b[20;37f\x1b[0;1;36m" + std::string(42, ' ') + "\x1b[20;37f";
    return E2e::StartDoor(s, bbs, {.args = {"1"}, .callerLine = true, .utf8 = utf8});
}

// The caller's level of 100 matters to several tests: users above it are passed over when the door
// looks for the first one to show, and a security typed higher than it comes out as 100.
Fixtures::BbsSpec Remote(std::vector<UserRecord> users) {
    return {.users = std::move(users),
            .exitInfo = Fixtures::ExitInfoFields{.firstWord = 1, .callerSecurity = 100}};
}

// Column comes before row and both count from 1, the same order and origin as in the script's
// screen steps, so the numbers go into a step unchanged.
struct FrameCell {
    int column, row;
    const char* shown;
};

// The frame's lines and corners where the rows of the form put them.
std::vector<FrameCell> FrameCells() {
    // Only rows with a horizontal line are listed by hand. The divider at column 47 ends on row
    // 11, where the one at 27 begins, and column 55 exists on rows 17 to 19 alone, between the
    // last call and the user number.
    std::vector<FrameCell> cells = {{1, 1, "┌"}, {47, 1, "┬"}, {79, 1, "┐"},
                                    {1, 4, "├"}, {47, 4, "┼"}, {79, 4, "┤"},
                                    {1, 11, "├"}, {27, 11, "┬"}, {47, 11, "┴"}, {79, 11, "┤"},
                                    {27, 17, "├"}, {55, 17, "┬"}, {79, 17, "┤"},
                                    {55, 18, "│"},
                                    {27, 19, "├"}, {55, 19, "┴"}, {79, 19, "┤"},
                                    {1, 21, "└"}, {27, 21, "┴"}, {79, 21, "┘"}};
    for (int row : {2, 3, 5, 6, 7, 8, 9, 10})
        for (int column : {1, 47, 79}) cells.push_back({column, row, "│"});
    // The lines on rows 17 and 19 start at column 27, so the left border runs on past them
    // unbroken. Columns 27 and 79 hold junctions on those two rows, which the list above already
    // has.
    for (int row = 12; row <= 20; ++row) {
        cells.push_back({1, row, "│"});
        if (row != 17 && row != 19) {
            cells.push_back({27, row, "│"});
            cells.push_back({79, row, "│"});
        }
    }
    return cells;
}

// Screen steps for one side: every frame cell, a horizontal line between
// corners, and column 80 empty on every row of the form.
std::string FrameSteps(const char* side) {
    // One script holds all the checks of a side, each step naming its own column and row, so a
    // failure tells which cell was wrong.
    std::string steps;
    auto at = [&](int column, int row, const std::string& text) {
        steps += std::string("expect screen ") + side + " " + std::to_string(column) + " " +
                 std::to_string(row) + " \"" + text + "\"\n";
    };
    for (const FrameCell& c : FrameCells()) at(c.column, c.row, c.shown);
    // The 45 dashes fill columns 2 to 46 and the 31 fill 48 to 78, the gaps between the corners at
    // 1, 47 and 79. On row 4 only the right-hand gap is checked.
    std::string line45, line31;
    for (int i = 0; i < 45; ++i) line45 += "─";
    for (int i = 0; i < 31; ++i) line31 += "─";
    at(2, 1, line45);
    at(48, 1, line31);
    at(48, 4, line31);
    // A row drawn one column too wide would put its border or a blank of another row's text out of
    // step here first; the form ends at column 79.
    for (int row = 1; row <= 21; ++row) at(80, row, " ");
    return steps;
}

UserRecord Varied() {
    return MakeUser({.name = "A VERY LONG NAME OF THIRTY-FIVE CHS", .location = "OSLO",
                     .password = "SECRET", .businessPhone = "555-0100", .homePhone = "1",
                     .lastTime = "9:5", .lastDate = "1-2-93", .attribute = 0b10100101,
                     .flags = {1, 0, 0, 128}, .credit = 65535, .pending = 7, .security = 100,
                     .timesCalled = 12345, .uploads = 1, .downloads = 22, .uploadsK = 333,
                     .downloadsK = 4444, .todayK = -5, .elapsed = -32768, .screenLength = 24,
                     .lastPwdChange = 255, .attribute2 = 0xFF});
}

TEST(FormScreen, FrameStandsInItsColumnsOnBothSides) {
    BbsFolder bbs(Remote({Varied()}));
    Session s;
    ASSERT_TRUE(StartRemote(s, bbs));
    // The two sides are separate streams and one can lag behind the other, so the command label is
    // awaited on both before any cell of the frame is looked at.
    RunScript(s, "wait screen line 28 20 \"Command?\"\nwait screen local 28 20 \"Command?\"\n" +
                     FrameSteps("line") + FrameSteps("local"));
}

TEST(FormScreen, ConsoleShowsBoxDrawingWhileTheCallerGetsCodePage437) {
    BbsFolder bbs(Remote({Varied()}));
    Session s;
    ASSERT_TRUE(StartRemote(s, bbs));
    // DA, C4, C2 and BF are the corner, line, junction and corner of code page 437. In UTF-8 each
    // of these signs takes three bytes, so a lone DA on the console would mean that a byte had
    // gone out untranslated.
    RunScript(s, R"(
        wait line "\xDA" 45*"\xC4" "\xC2" 31*"\xC4" "\xBF"
        wait local "┌" 45*"─" "┬" 31*"─" "┐"
        expect local no "\xDA"
        # The password squares too.
        wait screen line 13 7 "■■■■■■■"
        wait screen local 13 7 "■■■■■■■"
    )");
}

TEST(FormScreen, ConsoleInAnotherLocaleGetsTheBytesAsTheyAre) {
    BbsFolder bbs(Remote({Varied()}));
    Session s;
    // The false turns the UTF-8 locale off. The console must then receive the same code page bytes
    // as the caller, and its screen still shows the corner when those bytes are read as code page
    // 437.
    ASSERT_TRUE(StartRemote(s, bbs, false));
    RunScript(s, R"(
        wait local "\xDA" 45*"\xC4" "\xC2"
        wait screen local 1 1 "┌"
    )");
}

TEST(FormScreen, VariedRecordInItsSlots) {
    // The varied record gets number 42, behind fillers 0 to 41, and the later ones bring the file
    // to 100 users, the last of them 99. Both numbers are read off row 18.
    std::vector<UserRecord> users(42, MakeUser({.name = "FILLER", .security = 1}));
    users.push_back(Varied());
    users.resize(100, MakeUser({.name = "LATER", .security = 1}));
    // At 200 the fillers are above the caller's 100, so the first user shown is number 42. His own
    // level is exactly 100, which shows that an equal level is still let through.
    for (std::size_t i = 0; i < 42; ++i) users[i].Security.Set(200);   // above the caller
    BbsFolder bbs(Remote(users));
    Session s;
    ASSERT_TRUE(StartRemote(s, bbs));
    // Each row is compared in full, borders and blanks included, so a value that runs over its
    // slot shifts the text behind it and fails. The wait for 99 comes first, since the rows may be
    // read only after the values have been drawn.
    const char* rows = R"(
        wait screen SIDE 70 18 "   99"
        expect row SIDE 5 "│N)ame: A VERY LONG NAME OF THIRTY-FIVE CHS   │F)lags A: X-------             │"
        expect row SIDE 6 "│L)ocation: OSLO                              │       B: --------             │"
        expect row SIDE 7 "│P)assword: ■■■■■■■                           │       C: --------             │"
        expect row SIDE 8 "│B)usinessPhone: 555-0100                     │       D: -------X             │"
        expect row SIDE 9 "│H)omePhone    : 1                            │S)ecurity:     100             │"
        expect row SIDE 10 "│Z)Screen length :  24                        │                               │"
        expect row SIDE 12 "│0) Deleted             ON│U)ploads      :     1   I)Uploads KBytes   :   333 │"
        expect row SIDE 13 "│1) Clear screen       OFF│D)ownloads    :    22   J)Downloads KBytes :  4444 │"
        expect row SIDE 14 "│2) Continue prompt     ON│T)oday KBytes :    -5   E)lapsed Time      : -32768│"
        expect row SIDE 15 "│3) Ansi capable       OFF│C)redit       : 65535   O)Pending          :     7 │"
        expect row SIDE 16 "│4) Do not kill        OFF│A)Times called: 12345   V)Last Pwd Change  :   255 │"
        expect row SIDE 17 "│5) Ignore DL           ON├───────────────────────────┬───────────────────────┤"
        expect row SIDE 18 "│6) Full Screen editor OFF│Last On: 9:5-- at 1-2-93-- │User    42 Of    99    │"
        expect row SIDE 19 "│7) Quiet mode          ON├───────────────────────────┴───────────────────────┤"
        expect row SIDE 20 "│8) Hot-key mode        ON│Command?                                           │"
    )";
    std::string script;
    for (const char* side : {"line", "local"}) {
        std::string part = rows;
        // The search starts anew after each replacement and ends when no SIDE is left; neither
        // side's name contains that word, so the loop cannot feed itself.
        for (std::size_t p; (p = part.find("SIDE")) != std::string::npos;) part.replace(p, 4, side);
        script += part;
    }
    RunScript(s, script);
}

TEST(FormScreen, SecondTitleLineAndHeaders) {
    BbsFolder bbs(Remote({Varied()}));
    Session s;
    ASSERT_TRUE(StartRemote(s, bbs));
    // The colour steps take column, row, the ANSI colour number and the weight. Column 2 of row 2
    // is the key ">", column 3 of row 3 the bracket behind "?", and column 50 of row 3 lies in the
    // title text.
    RunScript(s, R"(
        wait screen line 28 20 "Command?"
        expect row line 2 "│>)Next <)Previous G)oto $)Search %)Find next │  RA Kivra v1.10               │"
        expect row line 3 "│?)Priv/Pub X)Extra @)New Q)uit R)eport M)acro│ Users.Bbs viewer and editor   │"
        # Border red, command keys bold green, labels bold cyan, values
        # bold yellow, as the shipped colours say.
        expect colour line 1 1 1 normal
        expect colour line 2 2 2 bold
        expect colour line 3 3 6 bold
        expect colour line 9 5 3 bold
        expect colour line 50 3 6 bold
    )");
}

TEST(FormEdit, NameTypedOverReachesUsersBbsAfterQuit) {
    BbsFolder bbs(Remote({MakeUser({.name = "JOHN SMITH", .security = 5})}));
    Session s;
    ASSERT_TRUE(StartRemote(s, bbs));
    // The editor types over the old text and does not clear it first: BOB replaces the first three
    // letters of JOHN SMITH, and Enter keeps the rest, giving BOBN SMITH. The file must stay as it
    // was until q writes the record.
    RunScript(s, R"(
        wait screen line 9 5 "JOHN SMITH"
        line "n"
        expect cursor line 9 5
        line "BOB\r"
        wait screen line 9 5 "BOBN SMITH"
        wait screen local 9 5 "BOBN SMITH"
        expect users unchanged
        line "q"
        expect exit 0
        expect record 0 Name "BOBN SMITH"
    )");
}

TEST(FormEdit, EveryKeyOfTheFormEditsOnBothScreens) {
    // The top bit of Attribute2 is set beforehand to see that the hot-key switch leaves its
    // neighbours alone: 128 with bit 0 added gives the 129 expected at the end.
    BbsFolder bbs(Remote({MakeUser({.name = "JOHN SMITH", .security = 50, .attribute2 = 0x80})}));
    Session s;
    ASSERT_TRUE(StartRemote(s, bbs));
    // Security 999 is brought down to the caller's 100. The last password change is kept in one
    // byte, so 300 is stored as 300 - 256 = 44; its three digits fill the field, and the 0 sent
    // next is already a command. Keys 0 and 3 set bits 0 and 3 of Attribute, 1 + 8 = 9. In flag
    // set B the typed X-X changes three places and leaves the other five as they were.
    RunScript(s, R"(
        wait line $prompt
        line "l" "HOME\r"
        line "b" "555\r"
        line "h" "666\r"
        line "z" "24\r"
        line "s" "999\r"
        # A signed value fills its five places with its sign and ends the
        # edit without Enter, as 65535 does.
        line "u" "1\r" "d" "2\r" "t" "-9999" "c" "65535" "a" "5\r"
        line "i" "6\r" "j" "7\r" "e" "-8\r" "o" "9\r" "v" "300"
        line "0" "3" "8" "f" "b" "X-X\r"
        line "p" "PW\r"
        # The password's redraw, in private mode: the squares in ValueColour.
        wait line "\e[7;13f\e[0;1;33m" 7*"\xFE" 13*" "
        expect screen line 61 9 "  100"
        expect screen line 44 14 "-9999"
        expect screen line 73 14 "   -8"
        expect screen line 75 16 " 44"
        expect screen line 20 10 "   24"
        expect screen line 24 12 " ON"
        expect screen line 24 15 " ON"
        expect screen line 24 20 " ON"
        expect screen line 58 6 "X-X-----"
        expect screen local 58 6 "X-X-----"
        line "q"
        expect exit 0
        expect record 0 Location "HOME"
        expect record 0 BusinessPhone "555"
        expect record 0 HomePhone "666"
        expect record 0 ScreenLength "24"
        expect record 0 Security "100"
        expect record 0 Uploads "1"
        expect record 0 Downloads "2"
        expect record 0 TodayK "-9999"
        expect record 0 Credit "65535"
        expect record 0 TimesCalled "5"
        expect record 0 UploadsK "6"
        expect record 0 DownloadsK "7"
        expect record 0 Elapsed "-8"
        expect record 0 Pending "9"
        expect record 0 LastPwdChange "44"
        expect record 0 Attribute "9"
        expect record 0 Attribute2 "129"
        expect record 0 FlagsB "X-X-----"
        expect record 0 Password "PW"
    )");
}

TEST(FormEdit, NegativeFiveDigitValueSurvivesEnter) {
    BbsFolder bbs(Remote({MakeUser({.name = "A", .todayK = -32768, .elapsed = -10000})}));
    // Both values need six characters, one more than the five places of the editor. Enter with
    // nothing typed must therefore keep the stored number and not read back the shortened text,
    // which would turn -32768 into -3276.
    Session s;
    ASSERT_TRUE(StartRemote(s, bbs));
    RunScript(s, R"(
        wait screen line 44 14 "-32768"
        line "t\r" "e\r"
        wait screen line 73 14 "-10000"
        line "q"
        expect exit 0
        expect record 0 TodayK "-32768"
        expect record 0 Elapsed "-10000"
    )");
}

// A signed field is edited in five places like every number field: five
// typed characters end the edit, so the key after them is the next command
// (here "0", which toggles Deleted). -5 is edited as "-5" and three blanks.
TEST(FormEdit, SignedValuesAreEditedInFivePlaces) {
    BbsFolder bbs(Remote({MakeUser({.name = "A", .security = 5, .todayK = 7, .elapsed = -5})}));
    Session s;
    ASSERT_TRUE(StartRemote(s, bbs));
    // If the editor took a sixth character, the 0 would join the number and Deleted would stay
    // OFF. During the edit -5 stands at the left of its places in the prompt's cyan; after Enter
    // it is drawn again at the right in the yellow of the values.
    RunScript(s, R"(
        wait line $prompt
        line "t" "12345" "0"
        wait screen line 24 12 " ON"
        expect screen line 44 14 "12345"
        expect screen local 44 14 "12345"
        line "e"
        expect line "\e[14;73f\e[0;1;36m-5   \e[14;73f"
        expect screen line 73 14 "-5   "
        line "\r"
        expect line "\e[14;73f\e[0;1;33m   -5"
        line "q"
        expect exit 0
        expect record 0 TodayK "12345"
        expect record 0 Elapsed "-5"
        expect record 0 Attribute "1"
    )");
}

// What an edit leaves in Users.Bbs behind a text's length: blanks up to the
// field's width, never the old characters (here the fixture's filler and a
// longer old text). Enter alone keeps a field's bytes, the filler behind the
// location's text and a stored trailing blank of the password included.
TEST(FormEdit, AShortenedTextLeavesBlanksBehindItInUsersBbs) {
    const UserRecord before = MakeUser({.name = "JOHN SMITH", .location = "OSLO",
                                        .password = "secret123", .security = 5,
                                        .textFill = 0x5A});
    // The stored password ends in a blank. An editor that trimmed its text on Enter would shorten
    // it to three characters, and the byte comparison of this second record would show it.
    UserRecord keptPassword = MakeUser({.name = "ANN", .password = "abc ", .security = 5,
                                        .textFill = 0x5A});
    BbsFolder bbs(Remote({before, keptPassword}));
    Session s;
    ASSERT_TRUE(StartRemote(s, bbs));
    // The typed texts are as long as the old ones, ten and nine characters, so their blanks cover
    // every old letter. The move writes the first record and q the second. The "?" before the
    // second password switches the private mode, so Enter alone is tried in the other mode as
    // well.
    RunScript(s, R"(
        wait line $prompt
        line "n" "JOHN      \r"
        expect line $prompt
        line "l" "\r"
        expect line $prompt
        line "p" "ab       \r"
        expect line $prompt
        line ">"
        wait screen line 9 5 "ANN "
        expect line $prompt
        line "?" "p" "\r"
        expect line $prompt
        line "q"
        expect exit 0
    )");
    // Name and password are expected with blanks up to their full width. The location was only
    // entered and left, so it keeps its filler from the original record.
    UserRecord want = before;
    want.Name.AssignPadded("JOHN");
    want.Password.AssignPadded("ab");
    const std::string users = bbs.UsersBytes();
    // Two whole records must be there before the file is cut at byte 158; on a file shorter than
    // that, substr would throw instead of reporting a failure.
    ASSERT_EQ(users.size(), 2u * 158);
    // Both sides are escaped so that a difference in filler or control bytes can be read in the
    // failure's output.
    EXPECT_EQ(E2e::EscapeBytes(users.substr(0, 158)), E2e::EscapeBytes(Fixtures::RecordBytes(want)));
    EXPECT_EQ(E2e::EscapeBytes(users.substr(158)), E2e::EscapeBytes(Fixtures::RecordBytes(keptPassword)));
}

// Keys typed while the values of the next user are still going out are all
// dispatched: four steps from the caller land four users on.
TEST(FormTypeAhead, NoKeyIsLost) {
    std::vector<UserRecord> users;
    // Eight users are more than the four steps need, so the walk never wraps and a lost key shows
    // as a lower number, USER 3 in place of USER 4.
    for (int i = 0; i < 8; ++i)
        users.push_back(MakeUser({.name = "USER " + std::to_string(i), .security = 1}));
    BbsFolder bbs(Remote(users));
    Session s;
    ASSERT_TRUE(StartRemote(s, bbs));
    // The four keys go out in one piece, without waiting for a prompt between them; "." moves on
    // just as ">" does. The step back at the end shows that no key was left over to move the form
    // later.
    RunScript(s, R"(
        wait screen line 28 20 "Command?"
        line ">>.>"
        wait screen line 9 5 "USER 4 "
        wait screen line 61 18 "    4"
        wait screen local 61 18 "    4"
        line "<"
        wait screen line 9 5 "USER 3 "
    )");
}

// In private mode the password is typed masked and never shown, on either
// screen, yet reaches the file as typed.
TEST(FormEdit, PrivatePasswordIsTypedMasked) {
    BbsFolder bbs(Remote({MakeUser({.name = "A", .password = "OLDPW", .security = 5})}));
    Session s;
    ASSERT_TRUE(StartRemote(s, bbs));
    // OLDPW opens as five stars and ten blanks, the fifteen places of the field, so its length can
    // be seen during the edit. Once Enter is pressed, seven squares stand there whatever the
    // length, here for the eleven characters of NEWPASSWORD.
    RunScript(s, R"(
        wait line $prompt
        mark local
        line "p"
        expect line "\e[7;13f*****" 10*" "
        line "NEWPASSWORD\r"
        expect line "\e[7;13f***********\e[7;13f\e[0;1;33m" 7*"\xFE" 13*" "
        wait screen local 13 7 "■■■■■■■"
        expect local no "NEWPASS"
        line "q"
        expect exit 0
        expect record 0 Password "NEWPASSWORD"
    )");
    // These searches go through everything received since the start, so they also cover the first
    // drawing of the form, before any key was pressed.
    EXPECT_EQ(s.process.lineBytes.find("OLDPW"), std::string::npos);
    EXPECT_EQ(s.process.localBytes.find("OLDPW"), std::string::npos);
    EXPECT_EQ(s.process.lineBytes.find("NEWPASS"), std::string::npos);
}

// Without a caller the form and its editors work on the console alone.
TEST(FormEdit, LocalModeEditsOnTheConsoleAlone) {
    BbsFolder bbs({.users = {MakeUser({.name = "JOHN SMITH", .security = 64000})}});
    Session s;
    // The line is connected but the door is started without the argument and exit information of a
    // remote call. That way anything it sent to the line by mistake would be caught by the last
    // check.
    ASSERT_TRUE(E2e::StartDoor(s, bbs, {.callerLine = true}));
    // The console's cursor sequences end in H where the caller's end in f, so $prompt would not
    // match here. With no caller's level to hold it down, the typed 65535 is brought to 65000, and
    // its five digits end the edit without Enter.
    RunScript(s, R"(
        wait local "\e[20;37H\e[0;1;36m" 42*" " "\e[20;37H"
        local "n" "BOB\r" "s" "65535"
        wait screen local 61 9 "65000"
        expect screen local 9 5 "BOBN SMITH "
        local "q"
        expect exit 0
        expect record 0 Name "BOBN SMITH"
        expect record 0 Security "65000"
    )");
    EXPECT_EQ(s.process.lineBytes, "");
}

}  // namespace
