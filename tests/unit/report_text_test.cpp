// The texts of Report.txt: the echo line of every search item, the heading
// and value of every column, and the widths that keep the columns under
// their headings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "door/search/report.h"
#include "tests/support/fixtures.h"
#include "tests/unit/search_test_support.h"

namespace {

using namespace SearchTest;
using Fixtures::MakeUser;

// Stands at the top of every expected header, also when there are no search items: the column test
// passes an empty list and still expects it.
const std::string kHeaderStart = "Search items:\r\n";
// 4 letters and 32 blanks make 36, the width NameColumn gives a name, so the first extra heading
// starts above the first extra value.
const std::string kNameHeading = "Name" + std::string(32, ' ');

// A name as its column holds it: 36 characters, padded with blanks.
std::string NameColumn(const std::string& name) { return name + std::string(36 - name.size(), ' '); }

// Gets one item's echo line by building a header with that item and no columns, checking the fixed
// text at both ends and returning what lies between. The result keeps its own line end, so an
// extra or lost line shows up in the caller's comparison.
std::string EchoOf(const CriteriaItem& item) {
    std::string text = ReportHeaderText(List({item}), List({}));
    // "Search items:", the echo line, the empty line, the heading line.
    const std::string tail = "\r\n" + kNameHeading + "\r\n";
    // EXPECT and not ASSERT, because gtest's fatal assertions can only be used in functions that
    // return void.
    EXPECT_EQ(text.substr(0, kHeaderStart.size()), kHeaderStart);
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // For "Calls: >5" the text has 66 characters: 15 of start, 11 of echo with its line end, and
    // 40 of tail (2 + 36 + 2). 66 - 15 - 40 leaves the 11.
    return text.substr(kHeaderStart.size(), text.size() - kHeaderStart.size() - tail.size());
}

// The texts are compared byte for byte, spelling and blanks included. The word of a date item is
// filled to 8 characters, so the first date starts in the same place for all four operators; the
// 16 characters of a range split into two dates of 8. ON has one more blank before it than OFF.
// Flag bits print lowest first: 5 is bits 0 and 2, hence X-X-----, and 128 is bit 7, the last
// place.
TEST(ReportText, EchoLines) {
    struct Case {
        CriteriaItem item;
        // Without the line end, which the loop adds; this way the text also serves as the trace
        // label.
        const char* echo;
    } cases[] = {
        {Date('<', "01-01-90"), "Date: before  01-01-90"},
        {Date('>', "12-31-89"), "Date: after   12-31-89"},
        {Date('=', "06-15-93"), "Date: on      06-15-93"},
        {Date('*', "01-01-9012-31-90"), "Date: between 01-01-90and 12-31-90"},
        {Number('A', '>', 5), "Calls: >5"},
        {Number('C', '=', 0), "Credit: =0"},
        {Number('D', '<', 65535), "Downloads: <65535"},
        {Number('E', '<', 10), "Elapsed: <10"},
        {Number('I', '>', 1), "UploadsK: >1"},
        {Number('J', '>', 2), "DownloadsK: >2"},
        {Number('O', '>', 3), "Pending: >3"},
        {Number('S', '>', 100), "Sececurity: >100"},
        {Number('T', '=', 4), "TodayK: =4"},
        {Number('U', '=', 5), "Uploads: =5"},
        {Number('V', '<', 6), "LastpasswordChange: <6"},
        {Number('Z', '=', 24), "Screenlength: =24"},
        {Text('B', "555"), "Business phone: 555"},
        {Text('H', "123"), "Home phone: 123"},
        {Text('L', "STOCKHOLM"), "Location: STOCKHOLM"},
        {Text('N', "SMITH"), "Name: SMITH"},
        {Text('N', ""), "Name: "},
        {Text('P', "SECRET"), "Password: SECRET"},
        {Flag('A', 'I', 5), "Flag A X-X-----"},
        {Flag('D', 'E', 128), "Flag D NOT -------X"},
        {Switch('0', 'N'), "Deleted:  ON"},
        {Switch('1', 'F'), "ClearScreen: OFF"},
        {Switch('2', 'N'), "Continue prompt:  ON"},
        {Switch('3', 'N'), "Ansi capability:  ON"},
        {Switch('4', 'N'), "No Kill:  ON"},
        {Switch('5', 'N'), "Ignore Download:  ON"},
        {Switch('6', 'N'), "FullScreen Editor:  ON"},
        {Switch('7', 'N'), "Quiet mode:  ON"},
        {Switch('8', 'F'), "Hot Key mode: OFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.echo);
        EXPECT_EQ(EchoOf(c.item), std::string(c.echo) + "\r\n");
    }
    // Several items, one line each, in the order typed.
    EXPECT_EQ(ReportHeaderText(List({Number('S', '>', 100), Text('N', "SM")}), List({})),
              kHeaderStart + "Sececurity: >100\r\nName: SM\r\n\r\n" + kNameHeading + "\r\n");
}

// Each column is tried alone, directly behind the name, so a wrong width or value points to that
// one column.
TEST(ReportText, ColumnsUnderTheirHeadings) {
    // The numbers differ from each other, so a column that reads the wrong field fails. Three
    // attribute bits are set, which must turn on columns 0, 3 and 7 and leave the other switches
    // off. Flag bytes 1 and 128 put the X at opposite ends, and -7 shows that TodayK is signed.
    const UserRecord user = MakeUser({
        .name = "JOHN SMITH", .location = "Stockholm, Sweden", .password = "secret",
        .businessPhone = "555-1234", .homePhone = "555-9876", .lastDate = "06-15-93",
        .attribute = kDeleted | kAnsiCapable | kQuietMode, .flags = {1, 0, 0, 128},
        .credit = 65535, .pending = 2, .security = 100, .timesCalled = 12345, .uploads = 3,
        .downloads = 4, .uploadsK = 5, .downloadsK = 6, .todayK = -7, .elapsed = 8,
        .screenLength = 24, .lastPwdChange = 255, .attribute2 = 0xFE});
    struct Case {
        CriteriaItem column;
        // Heading and value both include the blank that separates them from the next column.
        // Column N adds nothing to either, since the name already leads the line.
        const char* heading;
        const char* value;
    } cases[] = {
        {Column('*'), "Date     ", "06-15-93 "},
        {Column('0'), "Deld ", " ON  "},
        {Column('1'), "Cls  ", "OFF  "},
        {Column('2'), "Cont ", "OFF  "},
        {Column('3'), "Ansi ", " ON  "},
        {Column('4'), "NKil ", "OFF  "},
        {Column('5'), "IgDL ", "OFF  "},
        {Column('6'), "FScE ", "OFF  "},
        {Column('7'), "Quet ", " ON  "},
        {Column('8'), "HotK ", "OFF  "},   // bits 1 to 7 of Attribute2 do not count
        {Column('A'), "Calls ", "12345 "},
        {Column('B'), "Busin.phone  ", "555-1234     "},
        {Column('C'), "Credt ", "65535 "},
        {Column('D'), "Dlds  ", "    4 "},
        {Column('E'), "Elpsd ", "    8 "},
        {Column('F', 'A'), "Flag A   ", "X------- "},
        {Column('F', 'D'), "Flag D   ", "-------X "},
        {Column('H'), "Home phone   ", "555-9876     "},
        {Column('I'), "UplsK ", "    5 "},
        {Column('J'), "DldsK ", "    6 "},
        {Column('L'), "Location                  ", "Stockholm, Sweden         "},
        {Column('O'), "Pndng ", "    2 "},
        {Column('P'), "Password        ", "secret          "},
        {Column('S'), "Sec   ", "  100 "},
        {Column('T'), "TdayK ", "   -7 "},
        {Column('U'), "Upls  ", "    3 "},
        {Column('V'), "LpwdC ", "  255 "},
        {Column('Z'), "Scrnl ", "   24 "},
        {Column('N'), "", ""},
    };
    const std::string name = "JOHN SMITH" + std::string(26, ' ');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        // With no items the empty line follows the first line directly.
        EXPECT_EQ(ReportHeaderText(List({}), List({c.column})),
                  kHeaderStart + "\r\n" + kNameHeading + c.heading + "\r\n");
        EXPECT_EQ(ReportLineText(List({c.column}), user), name + c.value + "\r\n");
        // Checks the table itself: with the two comparisons above, equal lengths here mean that
        // the real heading and value are equally wide. A number takes 5 places and a blank, as in
        // "    4 " under "Dlds  ".
        EXPECT_EQ(std::string(c.heading).size(), std::string(c.value).size());
    }
}

// Widths at their limits. Numbers are filled to 5 places but not cut, so -12345 takes 6 and pushes
// the columns behind it one place right. A short date is not filled either: "1-1-90 " takes 7
// places where a full date takes 9.
TEST(ReportText, LinesOfEdgeValues) {
    struct Case {
        const char* what;
        // Holds the fields and not a finished record; the loop builds the record with MakeUser.
        Fixtures::UserFields user;
        CriteriaList columns;
        std::string line;
    } cases[] = {
        {"no columns: the name in 36", {.name = "BOB"}, List({}), NameColumn("BOB")},
        {"a 35-character name and one blank", {.name = std::string(35, 'N'), .security = 7},
         List({Column('S')}), std::string(35, 'N') + " " + "    7 "},
        {"a five-digit negative Elapsed shifts the line", {.name = "E", .elapsed = -12345},
         List({Column('E'), Column('S')}), NameColumn("E") + "-12345 " + "    0 "},
        {"the most negative TodayK", {.name = "T", .todayK = -32768}, List({Column('T')}),
         NameColumn("T") + "-32768 "},
        {"texts cut to their column", {.name = "C", .location = std::string(25, 'L')},
         List({Column('L'), Column('3')}), NameColumn("C") + std::string(25, 'L') +
                                               " " + "OFF  "},
        {"a short date as stored", {.name = "D", .lastDate = "1-1-90"}, List({Column('*')}),
         NameColumn("D") + "1-1-90 "},
        {"characters as stored", {.name = "J\x94RGEN"}, List({}), NameColumn("J\x94RGEN")},
        {"the longest line: ten full text columns, the last the narrowest",
         {.name = std::string(35, 'N'), .location = std::string(25, 'L'), .homePhone = std::string(12, 'H')},
         List({Column('L'), Column('L'), Column('L'), Column('L'), Column('L'), Column('L'), Column('L'),
               Column('L'), Column('L'), Column('H')}),
         std::string(35, 'N') + " " + [] {
             std::string columns;
             // Nine columns of 25 letters and a blank give 234 characters. With 36 for the name
             // and 13 for the phone, the line is 283 long before its line end.
             for (int i = 0; i < 9; ++i) columns += std::string(25, 'L') + " ";
             return columns;
         }() + std::string(12, 'H') + " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReportLineText(c.columns, MakeUser(c.user)), c.line + "\r\n");
    }
}

// What a record holds past a text's length, and a length byte above the
// field's capacity, as a damaged or hand-edited Users.Bbs may carry them.
TEST(ReportText, TextsAreTakenToTheirLengthAndNeverPastTheirField) {
    struct Case {
        const char* what;
        // Changes a well-formed record in place, to reach states where the length byte and the
        // characters disagree. The lambdas capture nothing, so they convert to this plain function
        // pointer.
        void (*damage)(UserRecord&);
        CriteriaList columns;
        std::string line;
    } cases[] = {
        {"bytes past the name's length are blanks",
         [](UserRecord& u) { std::memset(u.Name.chars + 3, 'X', sizeof u.Name.chars - 3); }, List({}),
         NameColumn("BOB")},
        {"a name's length above 35 is the whole field",
         [](UserRecord& u) {
             // The field is filled to its end, so the expected 35 letters can only come from
             // stopping at the capacity and not at the length of 200.
             std::memset(u.Name.chars, 'N', sizeof u.Name.chars);
             u.Name.length = 200;
             // Reading even one character too far would print this Z where the blank after the
             // name is expected.
             u.Location.length = 'Z';  // the byte after the name
         },
         List({}), std::string(35, 'N') + " "},
        {"an empty name with bytes behind it",
         [](UserRecord& u) {
             std::memset(u.Name.chars, 'X', sizeof u.Name.chars);
             // Length 0 must win over the characters still there, giving 36 blanks.
             u.Name.length = 0;
         },
         List({}), NameColumn("")},
        {"bytes past a text column's length are blanks",
         [](UserRecord& u) { std::memset(u.Location.chars + 2, 'X', sizeof u.Location.chars - 2); },
         List({Column('L'), Column('S')}), NameColumn("BOB") + "AB" + std::string(24, ' ') + "    7 "},
        {"a text column's length above its capacity is the whole field",
         [](UserRecord& u) {
             std::memset(u.Location.chars, 'L', sizeof u.Location.chars);
             // The security column behind the location shows that the oversized length neither
             // widens the column nor moves what follows.
             u.Location.length = 255;
         },
         List({Column('L'), Column('S')}), NameColumn("BOB") + std::string(25, 'L') + " " + "    7 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so no damage carries over to the next. The three letters of
        // BOB and two of AB are the offsets at which the lambdas start overwriting.
        UserRecord user = MakeUser({.name = "BOB", .location = "AB", .security = 7});
        c.damage(user);
        EXPECT_EQ(ReportLineText(c.columns, user), c.line + "\r\n");
    }
}

// The count has no line end, no leading blanks and no digit grouping, and it keeps the plural for
// 0.
TEST(ReportText, CountLine) {
    EXPECT_EQ(ReportCountText(0), "0 users written to REPORT.TXT.");
    EXPECT_EQ(ReportCountText(12345), "12345 users written to REPORT.TXT.");
}

}  // namespace
