// The test of a user record against search items: number comparisons signed
// and unsigned, the text rule, flag and switch masks, dates in the packed
// form with its two-digit year wrap, and the items combined by "and".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/search/matching.h"
#include "tests/support/fixtures.h"
#include "tests/unit/search_test_support.h"

namespace {

using namespace SearchTest;
using Fixtures::MakeUser;
using Fixtures::UserFields;

// One row of a test table. The tests below differ only in their rows, so a new rule is usually
// covered by adding a row, with a text in what that tells it apart when it fails.
struct Case {
    const char* what;
    // Fields a row does not name keep their UserFields defaults, so a row should name each field
    // its expected result depends on.
    UserFields user;
    std::vector<CriteriaItem> items;
    bool matches;
};

// Copies the items in their order to the front of the list and leaves Count at their number. Items
// is written by index with Count as the cursor, so a row must not hold more items than the list
// has room for; no row here has more than two.
CriteriaList ListOf(const std::vector<CriteriaItem>& items) {
    CriteriaList list;
    for (const CriteriaItem& item : items) list.Items[list.Count++] = item;
    return list;
}

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // The rows share one EXPECT line, so this trace is what names the failing row. EXPECT lets
        // the rows after a failure still run.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MatchesCriteria(ListOf(c.items), MakeUser(c.user)), c.matches);
    }
}

// Elapsed and TodayK are signed, the other fields here unsigned, while the item's number is always
// 0 to 65535. Both sides therefore have to be compared wider than 16 bits: 40000 read as signed
// 16-bit would be -25536 and fail "above 32767", and -1 cut to 16 unsigned bits would wrongly
// equal 65535.
TEST(SearchMatching, Numbers) {
    RunCases({
        {"greater, just above", {.security = 101}, {Number('S', '>', 100)}, true},
        {"greater, equal", {.security = 100}, {Number('S', '>', 100)}, false},
        {"equal", {.security = 100}, {Number('S', '=', 100)}, true},
        {"less", {.security = 99}, {Number('S', '<', 100)}, true},
        {"less, equal", {.security = 100}, {Number('S', '<', 100)}, false},
        {"unsigned 65535 is the largest", {.credit = 65535}, {Number('C', '>', 65534)}, true},
        {"unsigned 65535 equals 65535", {.credit = 65535}, {Number('C', '=', 65535)}, true},
        {"unsigned 40000 above 32767", {.downloads = 40000}, {Number('D', '>', 32767)}, true},
        {"negative Elapsed below 0", {.elapsed = -1}, {Number('E', '<', 0)}, true},
        {"negative Elapsed not above 0", {.elapsed = -1}, {Number('E', '>', 0)}, false},
        {"-1 is not 65535 for Elapsed", {.elapsed = -1}, {Number('E', '=', 65535)}, false},
        {"most negative Elapsed below 0", {.elapsed = -32768}, {Number('E', '<', 1)}, true},
        {"positive Elapsed compared as usual", {.elapsed = 300}, {Number('E', '>', 299)}, true},
        {"negative TodayK below 0", {.todayK = -5}, {Number('T', '<', 0)}, true},
        {"TodayK -1 not 65535", {.todayK = -1}, {Number('T', '>', 65534)}, false},
        {"LastPwdChange as 0 to 255", {.lastPwdChange = 200}, {Number('V', '>', 199)}, true},
        {"TimesCalled", {.timesCalled = 7}, {Number('A', '=', 7)}, true},
        {"UploadsK", {.uploadsK = 7}, {Number('I', '=', 7)}, true},
        {"DownloadsK", {.downloadsK = 7}, {Number('J', '=', 7)}, true},
        {"Pending", {.pending = 7}, {Number('O', '=', 7)}, true},
        {"Uploads", {.uploads = 7}, {Number('U', '=', 7)}, true},
        {"ScreenLength", {.screenLength = 24}, {Number('Z', '<', 25)}, true},
        {"another field does not count", {.uploads = 7}, {Number('D', '=', 7)}, false},
    });
}

// A field matches when it begins with the text's first character and contains the whole text
// anywhere. SMITH SAM passes for SAM since it starts with S and holds SAM further on; ADAMS SAM
// holds it too but starts with A. In the same way 555-1234 passes for 5-1 and fails for 1234.
TEST(SearchMatching, Texts) {
    RunCases({
        {"a prefix", {.name = "SAMUEL"}, {Text('N', "SAM")}, true},
        {"begins with S, contains SAM", {.name = "SMITH SAM"}, {Text('N', "SAM")}, true},
        {"contains SAM, begins otherwise", {.name = "ADAMS SAM"}, {Text('N', "SAM")}, false},
        {"the field's case is ignored", {.name = "smith sam"}, {Text('N', "SAM")}, true},
        {"not contained", {.name = "SIMON"}, {Text('N', "SAM")}, false},
        {"first and last alike, the middle not", {.name = "SOM SXM"}, {Text('N', "SAM")}, false},
        {"one character", {.name = "SMITH"}, {Text('N', "S")}, true},
        {"the whole field", {.name = "SAM"}, {Text('N', "SAM")}, true},
        {"longer than the field", {.name = "SA"}, {Text('N', "SAM")}, false},
        {"empty text matches all", {.name = "ANYONE"}, {Text('N', "")}, true},
        {"empty text matches an empty field", {}, {Text('N', "")}, true},
        {"an empty field never matches a text", {}, {Text('L', "S")}, false},
        {"Location", {.location = "Stockholm"}, {Text('L', "STO")}, true},
        {"Password", {.password = "secret"}, {Text('P', "SEC")}, true},
        {"BusinessPhone", {.businessPhone = "555-1234"}, {Text('B', "5-1")}, true},
        {"HomePhone", {.homePhone = "555-1234"}, {Text('H', "1234")}, false},
    });
}

TEST(SearchMatching, FlagsAndSwitches) {
    RunCases({
        {"And: every mask flag set", {.flags = {7, 0, 0, 0}}, {Flag('A', 'I', 5)}, true},
        {"And: one mask flag clear", {.flags = {4, 0, 0, 0}}, {Flag('A', 'I', 5)}, false},
        {"Not: no mask flag set", {.flags = {2, 0, 0, 0}}, {Flag('A', 'E', 5)}, true},
        {"Not: one mask flag set", {.flags = {4, 0, 0, 0}}, {Flag('A', 'E', 5)}, false},
        {"And, empty mask", {.flags = {0, 0, 0, 0}}, {Flag('B', 'I', 0)}, true},
        {"Not, empty mask", {.flags = {255, 255, 255, 255}}, {Flag('B', 'E', 0)}, true},
        {"set D is the fourth byte", {.flags = {0, 0, 0, 128}}, {Flag('D', 'I', 128)}, true},
        {"set C is not set A", {.flags = {128, 0, 0, 0}}, {Flag('C', 'I', 128)}, false},
        {"switch on", {.attribute = kAnsiCapable}, {Switch('3', 'N')}, true},
        {"switch on, clear", {.attribute = 0xFF & ~kAnsiCapable}, {Switch('3', 'N')}, false},
        {"switch off", {.attribute = 0xFF & ~kAnsiCapable}, {Switch('3', 'F')}, true},
        {"switch off, set", {.attribute = kAnsiCapable}, {Switch('3', 'F')}, false},
        {"Deleted", {.attribute = kDeleted}, {Switch('0', 'N')}, true},
        {"QuietMode", {.attribute = kQuietMode}, {Switch('7', 'N')}, true},
        {"hot keys are in Attribute2", {.attribute2 = kHotKeyMode}, {Switch('8', 'N')}, true},
        {"not in Attribute", {.attribute = 1}, {Switch('8', 'N')}, false},
    });
}

// Dates compare as signed packed values, with the year counted from 80 and wrapping at 16 bits.
// Year 16 gives -64 * 512 = -32768, the lowest; year 15 gives -65 * 512, which wraps to a positive
// value above year 99. The order thus runs 16 to 99, then 00 to 15. An item for "between" holds
// two dates of 8 characters back to back.
TEST(SearchMatching, Dates) {
    RunCases({
        {"before, the day before", {.lastDate = "12-31-89"}, {Date('<', "01-01-90")}, true},
        {"before, the same day", {.lastDate = "01-01-90"}, {Date('<', "01-01-90")}, false},
        {"after", {.lastDate = "01-02-90"}, {Date('>', "01-01-90")}, true},
        {"after, the same day", {.lastDate = "01-01-90"}, {Date('>', "01-01-90")}, false},
        {"on", {.lastDate = "06-15-93"}, {Date('=', "06-15-93")}, true},
        {"on, another day", {.lastDate = "06-16-93"}, {Date('=', "06-15-93")}, false},
        {"between, inside", {.lastDate = "01-15-90"}, {Date('*', "01-01-9001-31-90")}, true},
        {"between excludes the first", {.lastDate = "01-01-90"}, {Date('*', "01-01-9001-31-90")},
         false},
        {"between excludes the last", {.lastDate = "01-31-90"}, {Date('*', "01-01-9001-31-90")},
         false},
        {"month outweighs day", {.lastDate = "02-01-90"}, {Date('>', "01-31-90")}, true},
        {"year 79 sorts before 80", {.lastDate = "12-31-79"}, {Date('<', "01-01-80")}, true},
        {"year 16 sorts before 99", {.lastDate = "01-01-16"}, {Date('<', "12-31-99")}, true},
        {"year 00 sorts after 99", {.lastDate = "01-01-00"}, {Date('>', "12-31-99")}, true},
        {"year 15 sorts after 99", {.lastDate = "12-31-15"}, {Date('>', "12-31-99")}, true},
    });
}

// The failing item stands first in one row and last in the other, so neither a result overwritten
// by a later item nor a stop after the first match would pass.
TEST(SearchMatching, ItemsCombineByAnd) {
    const UserFields user{.name = "SMITH", .lastDate = "01-01-85", .security = 50};
    RunCases({
        {"no items match every user", user, {}, true},
        {"both hold", user, {Number('S', '<', 100), Text('N', "SM")}, true},
        {"a date after a failing number", user, {Number('S', '>', 100), Date('<', "01-01-90")},
         false},
        {"a failing date after a number", user, {Date('>', "01-01-90"), Number('S', '<', 100)},
         false},
        {"the same item twice", user, {Text('N', "SM"), Text('N', "SMITH")}, true},
    });
}

TEST(SearchMatching, PackedDates) {
    struct Packed {
        const char* text;
        std::int32_t high;   // the high word, as a signed 16-bit value
    } cases[] = {
        {"01-01-90", 10 * 512 + 32 + 1},
        {"12-31-99", 19 * 512 + 12 * 32 + 31},
        {"01-01-80", 32 + 1},
        {"12-31-79", -512 + 12 * 32 + 31},       // top bit set: negative
        {"01-01-00", (-80 * 512 + 32 + 1) & 0xFFFF},  // 48 * 512 + 33: above years 80 to 99
        {"01-01-9012-31-90", 10 * 512 + 32 + 1},  // only the first 8 count
        {"01/01/90", 10 * 512 + 32 + 1},          // the separators are not read
    };
    for (const Packed& p : cases) {
        SCOPED_TRACE(p.text);
        // The product puts high in the upper 16 bits and requires the lower 16 to be zero. For
        // 12-31-79, high is -512 + 384 + 31 = -97 and the result -6356992. The largest row, 24609,
        // still fits in 32 signed bits.
        EXPECT_EQ(DateToPacked(p.text), p.high * 65536);
    }
    // Parts that are no number give the same value as each other.
    EXPECT_EQ(DateToPacked("xx-01-90"), DateToPacked("y -01-90"));
    // Only the agreement of the two results is checked, not the value itself.
    EXPECT_EQ(DateToPacked(""), DateToPacked("ab-cd-ef"));
}

}  // namespace
