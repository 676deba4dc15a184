// The entry of search and report items through the real key path: keys from
// the caller's line into EnterItems, the items stored, and the prompts each
// side is sent.
#include <string>
#include <vector>

#include "door/console/input.h"
#include "door/search/criteria.h"
#include "tests/unit/form_test_support.h"

namespace {

using namespace FormTest;

// ANSI cursor addressing puts the row first, the reverse of the parameters here: LocalGoto(28, 20)
// gives ESC[20;28H.
std::string LocalGoto(int column, int row) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}
// Clearing moves to column 28, writes 51 blanks over columns 28 to 78 and moves back, so the next
// prompt starts where the blanks began.
const std::string kClear = Goto(28, 20) + std::string(51, ' ') + Goto(28, 20);
const std::string kLocalClear = LocalGoto(28, 20) + std::string(51, ' ') + LocalGoto(28, 20);

// What one CriteriaItem must hold afterwards. For report items other than F only the code is
// compared, so their value and number in the table are fillers.
struct Stored {
    char code;
    std::string value;
    std::uint16_t number;
};

struct Case {
    const char* what;
    EntryMode mode;
    std::string keys;
    std::vector<Stored> items;
};

class SearchEntry : public Base {};

TEST_F(SearchEntry, ItemsStoredFromTheKeys) {
    const EntryMode S = EntryMode::Search, R = EntryMode::Report;
    // \r ends a number, text, mask or date that is shorter than its field; a full one ends by
    // itself, as in "C65535", the eight X of a mask or "01-01-90". Traced: "FCx-x\rNQ" picks set
    // C, marks the first and third flags (1 + 4 = 5), and N for Not is stored as E, giving "CE"
    // with number 5.
    const Case cases[] = {
        {"Q at once", S, "Q", {}},
        {"number greater", S, "S100\r>Q", {{'S', ">", 100}}},
        {"lower case keys", S, "s100\r=q", {{'S', "=", 100}}},
        {"a refused comparison waits", S, "E7\rx9<Q", {{'E', "<", 7}}},
        {"left arrow gives <", S, "A3\r\x1b[DQ", {{'A', "<", 3}}},
        {"right arrow gives >", S, "C65535\x1b[CQ", {{'C', ">", 65535}}},
        {"a refused number is typed again", S, "U1 2\r4  \r=Q", {{'U', "=", 4}}},
        {"text upper-cased", S, "Nsmith\rQ", {{'N', "SMITH", 0}}},
        {"empty text", S, "L\rQ", {{'L', "", 0}}},
        {"flag set C, x-x, Not", S, "FCx-x\rNQ", {{'F', "CE", 5}}},
        {"flag set A, full mask, And", S, "FAXXXXXXXXA Q", {{'F', "AI", 255}}},
        {"flag set letter refused until A-D", S, "FEZD\rAQ", {{'F', "DI", 0}}},
        {"date between", S, "*401-01-9012-31-90Q", {{'*', "*01-01-9012-31-90", 0}}},
        {"date before", S, "*112-31-89Q", {{'*', "<12-31-89", 0}}},
        {"date after, choice refused first", S, "*9212-31-89Q", {{'*', ">12-31-89", 0}}},
        {"date on, short", S, "*31-1\rQ", {{'*', "=1-1", 0}}},
        {"switch off", S, "32Q", {{'3', "F", 8}}},
        {"switch hot keys on", S, "81Q", {{'8', "N", 1}}},
        {"switch quiet, refused answer", S, "7x1Q", {{'7', "N", 128}}},
        {"keys that are no item add nothing", S, "GKW!\r\x1b[D,.A5\r=Q", {{'A', "=", 5}}},
        {"report items stored at once", R, "*A5Q", {{'*', "", 0}, {'A', "", 0}, {'5', "", 0}}},
        {"report flag asks the set", R, "FBSQ", {{'F', "B ", 0}, {'S', "", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keys or output left by one case would otherwise run into the next.
        Fake::Reset();
        Fake::TypeLine(c.keys);
        CriteriaList list;
        list.Count = 7;   // rebuilt from empty
        EnterItems(list, c.mode);
        // The loop below indexes both lists with i, so a wrong count has to stop the test here.
        ASSERT_EQ(list.Count, c.items.size());
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            SCOPED_TRACE(i);
            const CriteriaItem& got = list.Items[i];
            EXPECT_EQ(got.Code, c.items[i].code);
            // Report mode asks for no value except the set of an F item, stored as the letter and
            // a blank, as in "B ".
            if (c.mode == EntryMode::Search || got.Code == 'F') {
                EXPECT_EQ(got.Value, c.items[i].value);
                EXPECT_EQ(got.Number, c.items[i].number);
            }
        }
    }
}

TEST_F(SearchEntry, TenItemsEndTheEntryWithoutQ) {
    std::string keys;
    // Each pair is a switch code and its answer, 1 for on and 2 for off. The last round has i = 9
    // and adds "21", so the tenth item is switch 2 stored as "N".
    for (int i = 0; i < 10; ++i) keys += i % 2 ? "21" : "42";
    Fake::TypeLine(keys + "X");
    CriteriaList list;
    EnterItems(list, EntryMode::Search);
    ASSERT_EQ(list.Count, 10);
    EXPECT_EQ(list.Items[9].Code, '2');
    EXPECT_EQ(list.Items[9].Value, "N");
    // The item number is padded to two places, so item 10 has one blank before it where item 1 has
    // two.
    EXPECT_NE(Fake::LineOutput().find("SearchItem 10: "), std::string::npos);
    EXPECT_EQ(Fake::LineOutput().find("SearchItem 11"), std::string::npos);
    // The key after the tenth item is left for the command loop.
    EXPECT_EQ(GetCommandKey(false), 'X');
}

TEST_F(SearchEntry, ReportModeCountsItsOwnPrompt) {
    Fake::TypeLine("3Q");
    CriteriaList list;
    EnterItems(list, EntryMode::Report);
    // The whole output is compared, so an extra prompt or a second echo of a key also fails.
    EXPECT_EQ(Fake::LineOutput(), kClear + "ReportItem  1: 3" + kClear + "ReportItem  2: Q");
    EXPECT_EQ(Fake::LocalOutput(),
              kLocalClear + "ReportItem  1: 3" + kLocalClear + "ReportItem  2: Q");
}

TEST_F(SearchEntry, NumberPromptsOnBothSides) {
    Fake::TypeLine("s100\r>Q");
    CriteriaList list;
    EnterItems(list, EntryMode::Search);
    // Both sides share one expected text and differ in their cursor sequences, so the clearing
    // string and the move function are passed in.
    auto expected = [&](const std::string& clear, std::string (*go)(int, int)) {
        // The field is five wide: it opens with 0 padded on the right, takes 100 as typed, and is
        // redrawn with the number right-aligned as "  100".
        return clear + "SearchItem  1: " + "S" + clear + "SearchValue: " + go(42, 20) + kText +
               "0    " + go(42, 20) + "100" + go(42, 20) + kValue + "  100" + clear +
               ">, = or < 100?>" + clear + "SearchItem  2: Q";
    };
    // The caller's own keys come back as typed: "s", not "S".
    std::string line = expected(kClear, Goto);
    // An offset of 3 skips "1: " and lands on the S. The local side keeps the capital.
    line[line.find("1: S") + 3] = 's';
    EXPECT_EQ(Fake::LineOutput(), line);
    EXPECT_EQ(Fake::LocalOutput(), expected(kLocalClear, LocalGoto));
}

TEST_F(SearchEntry, FlagPromptsOnBothSides) {
    Fake::TypeLine("FCx-x\rNQ");
    CriteriaList list;
    EnterItems(list, EntryMode::Search);
    const std::string line = Fake::LineOutput();
    const std::string local = Fake::LocalOutput();
    EXPECT_NE(line.find("F" + kText + ". A,B,C,D ?C" + kClear + "FlagValue: " + Goto(40, 20)),
              std::string::npos);
    // The mask is shown upper-cased and filled to eight places with dashes. The line has a blank
    // before the question mark here and the local screen has none, hence two separate
    // expectations.
    EXPECT_NE(line.find(kClear + "A)nd or N)ot X-X----- ?N" + kClear), std::string::npos);
    EXPECT_NE(local.find(kLocalClear + "A)nd or N)ot X-X-----?N" + kLocalClear),
              std::string::npos);
}

TEST_F(SearchEntry, DatePromptsOnBothSides) {
    Fake::TypeLine("*401-01-9012-31-90*3\rQ");
    CriteriaList list;
    EnterItems(list, EntryMode::Search);
    const std::string line = Fake::LineOutput();
    EXPECT_NE(line.find("* 1)Before 2)After 3)On 4)Between ?4" + kClear + Goto(28, 20) +
                        "Date 1 ?" + Goto(37, 20)),
              std::string::npos);
    EXPECT_NE(line.find(Goto(28, 20) + "Date 2 ?" + Goto(37, 20) + "12-31-90"), std::string::npos);
    // A single date is labelled with blanks in place of the number, which keeps the label eight
    // wide and the input at column 37.
    EXPECT_NE(line.find("?3" + kClear + Goto(28, 20) + "Date   ?" + Goto(37, 20)),
              std::string::npos);
    ASSERT_EQ(list.Count, 2);
    // Enter on an empty date still stores the item, with the comparison alone as its value.
    EXPECT_EQ(list.Items[1].Value, "=");
}

TEST_F(SearchEntry, SwitchPromptAndLocalMode) {
    // In local mode the keys are read from the local keyboard, so they are queued with TypeLocal.
    // The refused x is still echoed, upper-cased, before the accepted 2.
    Door.LocalMode = true;
    Fake::TypeLocal("6x2q");
    CriteriaList list;
    EnterItems(list, EntryMode::Search);
    ASSERT_EQ(list.Count, 1);
    EXPECT_EQ(list.Items[0].Value, "F");
    // Switch 6 carries the mask of bit 6, which is 64.
    EXPECT_EQ(list.Items[0].Number, 64);
    EXPECT_EQ(Fake::LocalOutput(), kLocalClear + "SearchItem  1: 6 1)On 2)Off ?X2" + kLocalClear +
                                       "SearchItem  2: Q");
    EXPECT_EQ(Fake::LineOutput(), "");
}

}  // namespace
