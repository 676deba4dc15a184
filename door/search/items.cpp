// The one table of item codes. The report's echo labels and columns are
// tables of their own (report.cpp), keyed by the same codes.
#include "door/search/items.h"

namespace {

using Rec = const UserRecord&;

// Typed nulls for the readers a row does not have. ItemMatches picks the reader by the row's test
// and calls it without a null check: CompareWord and CompareInt need number, TextMatches and
// DateTest need text, TestSwitch needs switchByte. TestFlagSet calls none, as it reads the
// record's Flags itself.
constexpr std::uint16_t (*kNoNumber)(Rec) = nullptr;
constexpr std::string_view (*kNoText)(Rec) = nullptr;
constexpr std::uint8_t (*kNoSwitch)(Rec) = nullptr;

// Named functions instead of lambdas because eight switch rows share this reader; the row's mask
// then picks the bit.
std::uint8_t Attribute(Rec u) { return u.Attribute; }
std::uint8_t Attribute2(Rec u) { return u.Attribute2; }

// The order of the rows has no effect, since look-ups go through the index below. Codes must be
// unique: of two rows with the same code the later one would win. Q must stay free, as it ends the
// entry of items. The readers are lambdas without captures, which is what lets them convert to
// plain function pointers. The text readers return views that own nothing, so a result must not be
// kept longer than the record it came from.
constexpr ItemField kItems[] = {
    // The date of the last call: shown on the form, never edited there.
    {'*', ItemKind::Date, ItemTest::DateTest, kNoNumber, [](Rec u) { return u.LastDate.View(); },
     kNoSwitch, 0},

    // The user switches: Attribute bits 0 to 7, then Attribute2 bit 0.
    {'0', ItemKind::Switch, ItemTest::TestSwitch, kNoNumber, kNoText, Attribute, kDeleted},
    {'1', ItemKind::Switch, ItemTest::TestSwitch, kNoNumber, kNoText, Attribute, kClearScreen},
    {'2', ItemKind::Switch, ItemTest::TestSwitch, kNoNumber, kNoText, Attribute, kContinuePrompt},
    {'3', ItemKind::Switch, ItemTest::TestSwitch, kNoNumber, kNoText, Attribute, kAnsiCapable},
    {'4', ItemKind::Switch, ItemTest::TestSwitch, kNoNumber, kNoText, Attribute, kNoKill},
    {'5', ItemKind::Switch, ItemTest::TestSwitch, kNoNumber, kNoText, Attribute, kIgnoreDownload},
    {'6', ItemKind::Switch, ItemTest::TestSwitch, kNoNumber, kNoText, Attribute, kFullScreenEditor},
    {'7', ItemKind::Switch, ItemTest::TestSwitch, kNoNumber, kNoText, Attribute, kQuietMode},
    {'8', ItemKind::Switch, ItemTest::TestSwitch, kNoNumber, kNoText, Attribute2, kHotKeyMode},

    // Counters. TodayK and Elapsed are signed: a negative value is below
    // every number that can be typed.
    {'A', ItemKind::Number, ItemTest::CompareWord, [](Rec u) { return u.TimesCalled.Get(); },
     kNoText, kNoSwitch, 0},
    {'C', ItemKind::Number, ItemTest::CompareWord, [](Rec u) { return u.Credit.Get(); }, kNoText,
     kNoSwitch, 0},
    {'D', ItemKind::Number, ItemTest::CompareWord, [](Rec u) { return u.Downloads.Get(); }, kNoText,
     kNoSwitch, 0},
    {'E', ItemKind::Number, ItemTest::CompareInt, [](Rec u) { return u.Elapsed.Get(); }, kNoText,
     kNoSwitch, 0},
    {'I', ItemKind::Number, ItemTest::CompareWord, [](Rec u) { return u.UploadsK.Get(); }, kNoText,
     kNoSwitch, 0},
    {'J', ItemKind::Number, ItemTest::CompareWord, [](Rec u) { return u.DownloadsK.Get(); },
     kNoText, kNoSwitch, 0},
    {'O', ItemKind::Number, ItemTest::CompareWord, [](Rec u) { return u.Pending.Get(); }, kNoText,
     kNoSwitch, 0},
    {'S', ItemKind::Number, ItemTest::CompareWord, [](Rec u) { return u.Security.Get(); }, kNoText,
     kNoSwitch, 0},
    {'T', ItemKind::Number, ItemTest::CompareInt, [](Rec u) { return u.TodayK.Get(); }, kNoText,
     kNoSwitch, 0},
    {'U', ItemKind::Number, ItemTest::CompareWord, [](Rec u) { return u.Uploads.Get(); }, kNoText,
     kNoSwitch, 0},
    {'V', ItemKind::Number, ItemTest::CompareWord,
     [](Rec u) { return static_cast<std::uint16_t>(u.LastPwdChange); }, kNoText, kNoSwitch, 0},
    {'Z', ItemKind::Number, ItemTest::CompareWord, [](Rec u) { return u.ScreenLength.Get(); },
     kNoText, kNoSwitch, 0},

    // Texts.
    {'B', ItemKind::Text, ItemTest::TextMatches, kNoNumber,
     [](Rec u) { return u.BusinessPhone.View(); }, kNoSwitch, 0},
    {'H', ItemKind::Text, ItemTest::TextMatches, kNoNumber,
     [](Rec u) { return u.HomePhone.View(); }, kNoSwitch, 0},
    {'L', ItemKind::Text, ItemTest::TextMatches, kNoNumber, [](Rec u) { return u.Location.View(); },
     kNoSwitch, 0},
    {'N', ItemKind::Text, ItemTest::TextMatches, kNoNumber, [](Rec u) { return u.Name.View(); },
     kNoSwitch, 0},
    {'P', ItemKind::Text, ItemTest::TextMatches, kNoNumber, [](Rec u) { return u.Password.View(); },
     kNoSwitch, 0},

    // The four flag sets; the item names the set.
    {'F', ItemKind::Flag, ItemTest::TestFlagSet, kNoNumber, kNoText, kNoSwitch, 0},
};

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
