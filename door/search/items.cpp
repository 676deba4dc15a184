// The one table of item codes. The report's echo labels and columns are
// tables of their own (report.cpp), keyed by the same codes.
#include "door/search/items.h"

#include <cstddef>

namespace {

// A field's place and room in the record.
#define KIVRA_FIELD(name) offsetof(UserRecord, name), sizeof(UserRecord::name)
// A text's room: its characters, after the length byte.
#define KIVRA_TEXT(name) offsetof(UserRecord, name), sizeof(UserRecord::name) - 1

constexpr ItemField kItems[] = {
    // The date of the last call: shown on the form, never edited there.
    {'*', ItemKind::Date, ItemTest::DateTest, KIVRA_TEXT(LastDate), 0},

    // The user switches: Attribute bits 0 to 7, then Attribute2 bit 0.
    {'0', ItemKind::Switch, ItemTest::TestSwitch, KIVRA_FIELD(Attribute), kDeleted},
    {'1', ItemKind::Switch, ItemTest::TestSwitch, KIVRA_FIELD(Attribute), kClearScreen},
    {'2', ItemKind::Switch, ItemTest::TestSwitch, KIVRA_FIELD(Attribute), kContinuePrompt},
    {'3', ItemKind::Switch, ItemTest::TestSwitch, KIVRA_FIELD(Attribute), kAnsiCapable},
    {'4', ItemKind::Switch, ItemTest::TestSwitch, KIVRA_FIELD(Attribute), kNoKill},
    {'5', ItemKind::Switch, ItemTest::TestSwitch, KIVRA_FIELD(Attribute), kIgnoreDownload},
    {'6', ItemKind::Switch, ItemTest::TestSwitch, KIVRA_FIELD(Attribute), kFullScreenEditor},
    {'7', ItemKind::Switch, ItemTest::TestSwitch, KIVRA_FIELD(Attribute), kQuietMode},
    {'8', ItemKind::Switch, ItemTest::TestSwitch, KIVRA_FIELD(Attribute2), kHotKeyMode},

    // Counters. TodayK and Elapsed are signed: a negative value is below
    // every number that can be typed.
    {'A', ItemKind::Number, ItemTest::CompareWord, KIVRA_FIELD(TimesCalled), 0},
    {'C', ItemKind::Number, ItemTest::CompareWord, KIVRA_FIELD(Credit), 0},
    {'D', ItemKind::Number, ItemTest::CompareWord, KIVRA_FIELD(Downloads), 0},
    {'E', ItemKind::Number, ItemTest::CompareInt, KIVRA_FIELD(Elapsed), 0},
    {'I', ItemKind::Number, ItemTest::CompareWord, KIVRA_FIELD(UploadsK), 0},
    {'J', ItemKind::Number, ItemTest::CompareWord, KIVRA_FIELD(DownloadsK), 0},
    {'O', ItemKind::Number, ItemTest::CompareWord, KIVRA_FIELD(Pending), 0},
    {'S', ItemKind::Number, ItemTest::CompareWord, KIVRA_FIELD(Security), 0},
    {'T', ItemKind::Number, ItemTest::CompareInt, KIVRA_FIELD(TodayK), 0},
    {'U', ItemKind::Number, ItemTest::CompareWord, KIVRA_FIELD(Uploads), 0},
    {'V', ItemKind::Number, ItemTest::CompareWord, KIVRA_FIELD(LastPwdChange), 0},
    {'Z', ItemKind::Number, ItemTest::CompareWord, KIVRA_FIELD(ScreenLength), 0},

    // Texts.
    {'B', ItemKind::Text, ItemTest::TextMatches, KIVRA_TEXT(BusinessPhone), 0},
    {'H', ItemKind::Text, ItemTest::TextMatches, KIVRA_TEXT(HomePhone), 0},
    {'L', ItemKind::Text, ItemTest::TextMatches, KIVRA_TEXT(Location), 0},
    {'N', ItemKind::Text, ItemTest::TextMatches, KIVRA_TEXT(Name), 0},
    {'P', ItemKind::Text, ItemTest::TextMatches, KIVRA_TEXT(Password), 0},

    // The four flag sets; the item names the set.
    {'F', ItemKind::Flag, ItemTest::TestFlagSet, KIVRA_FIELD(Flags), 0},
};

#undef KIVRA_FIELD
#undef KIVRA_TEXT

constexpr bool TextsHaveTheirSpan() {
    for (const ItemField& item : kItems)
        if (item.kind == ItemKind::Text && item.at + 1 + kTextFieldSpan > sizeof(UserRecord))
            return false;
    return true;
}
static_assert(TextsHaveTheirSpan());

// Turns the table into an array with one place for each possible char value, so FindItem needs no
// search and no range check.
constexpr std::array<const ItemField*, 256> IndexByCode() {
    // The braces set all 256 places to nullptr, which is how FindItem reports a code without a
    // row.
    std::array<const ItemField*, 256> byCode{};
    // The cast keeps the index in 0 to 255 even where char is signed. The pointers stay valid
    // because kItems lives as long as the program.
    for (const ItemField& item : kItems) byCode[static_cast<unsigned char>(item.code)] = &item;
    return byCode;
}

}  // namespace

// constinit makes the build fail if the index cannot be computed at compile time, so the look-up
// already works while other globals are being initialized. A namespace-scope const is private to
// its file by default; the extern declaration in items.h, included above, is what makes this one
// visible elsewhere.
constinit const std::array<const ItemField*, 256> kItemByCode = IndexByCode();
