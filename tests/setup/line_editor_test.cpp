// The line editor and the number entry, driven key by key on the scripted
// console: what text or number comes back, how the entry ends, which keys
// were left unread, and what the screen shows.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "setup/line_editor.h"
#include "tests/setup/fake_console.h"

namespace {

using Setup::Editor;

// Runs EditLine and EditNumber on queued keys until they return, then compares the text or number,
// the way the entry ended, the keys left over and the screen. Two tables hold most of the cases,
// and single tests cover display, the insert mode and the 32-bit limits. The fake console and the
// global Editor outlive each call, so the tests that type keys reset both first. Install has to
// come before Type, because it empties the key queue.
enum class Allowed { Text, Digits, Everything };

// Everything lets the whole byte range through, so a control character still missing from the
// result was refused by the edit itself and not by the set.
Setup::EditCharSet AllowedSet(Allowed allowed) {
    switch (allowed) {
        case Allowed::Text: return Setup::EditCharRange(32, 126);
        case Allowed::Digits: return Setup::EditCharRange('0', '9');
        case Allowed::Everything: break;
    }
    return Setup::EditCharRange(0, 255);
}

// The defaults describe the common case: ended without Up, all keys read, overwrite mode and
// printable characters. A row in the table names only what differs.
struct LineCase {
    const char* what;
    std::string start;
    int width;
    std::string keys;
    std::string result;
    bool endedWithUp = false;
    // More than 0 shows that the edit ended by itself: "12x" in a field of width 2 stops after the
    // 2 and leaves the x.
    int keysLeft = 0;             // keys the edit did not read
    bool insert = false;          // the mode at the start
    Allowed allowed = Allowed::Text;
};

// A failing case names itself instead of dumping its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

// Must stay above the table, whose entries copy it: objects in one source file are initialized in
// the order they are defined.
const std::string k80 = std::string(80, 'a');

// The values after the result are endedWithUp, keysLeft, insert and allowed, in that order. Two
// rows traced: with insert on, X typed at index 2 of "abcde" makes "abXcde", and the width of 5
// cuts it to "abXcd". In "ab", End and two Rights put the cursor at index 4; two Backspaces only
// step back to 2, and the third deletes the b, leaving "a".
const LineCase kLineCases[] = {
    // The old text: kept by Enter, replaced by typing, edited after a key.
    {"Enter keeps the old text", "hello", 10, "{Enter}", "hello"},
    {"the first character replaces the old text", "hello", 10, "xy{Enter}", "xy"},
    {"Right first edits the old text", "hello", 10, "{Right}x{Enter}", "hxllo"},
    {"Left at the start still edits the old text", "hello", 10, "{Left}x{Enter}", "xello"},
    {"Home first edits the old text", "hello", 10, "{Home}ab{Enter}", "abllo"},
    {"End first appends", "hello", 10, "{End}!{Enter}", "hello!"},
    {"Del first edits the old text", "hello", 10, "{Del}x{Enter}", "xllo"},
    {"Ins first edits the old text", "hello", 10, "{Ins}x{Enter}", "xhello", false, 0, false},
    {"Backspace at 0 leaves the old text fresh", "hello", 10, "{Bs}x{Enter}", "x"},
    {"an unknown key leaves the old text fresh", "hello", 10, "{F1}{Esc}x{Enter}", "x"},
    {"Enter and Up on an untouched text keep it", "abc", 10, "{Up}", "abc", true},

    // Deleting.
    {"Backspace deletes before the cursor", "hello", 10, "{End}{Bs}{Bs}{Enter}", "hel"},
    {"Del deletes after the cursor", "hello", 10, "{Right}{Del}{Del}{Enter}", "hlo"},
    {"Del at the end does nothing", "hello", 10, "{End}{Del}{Enter}", "hello"},
    {"Backspace beyond the end only moves back", "ab", 10,
     "{End}{Right}{Right}{Bs}{Bs}{Bs}{Enter}", "a"},

    // The end of the edit.
    {"Down ends without Up", "abc", 10, "x{Down}", "x", false},
    {"Up ends with Up", "abc", 10, "x{Up}", "x", true},
    {"two digits fill a field of width 2 and end it", "1", 2, "12x", "12", false, 1},
    {"80 Right presses end a field of 80", "", 80, "{80*Right}z", "", false, 1},
    {"End on a full field of 80 ends it", k80, 80, "{End}z", k80, false, 1},
    {"79 characters do not end a field of 80", "", 80, std::string(79, 'b') + "{Enter}",
     std::string(79, 'b')},
    {"Right never passes the width", "", 3, "{Right}{Right}{Right}x", "", false, 1},

    // Blanks.
    {"a gap before the typed character is filled with blanks", "ab", 10,
     "{End}{Right}{Right}c{Enter}", "ab  c"},
    {"blanks at the ends go, blanks inside stay", "", 20, "{Right}{Right}a  b   {Enter}",
     "a  b"},
    {"blanks only give an empty text", "", 10, "    {Enter}", ""},

    // Overwrite and insert.
    {"overwrite replaces under the cursor", "abcde", 10, "{Right}XY{Enter}", "aXYde"},
    {"insert pushes the rest right", "abcde", 10, "{Right}XY{Enter}", "aXYbcde", false, 0, true},
    {"insert in a full field pushes the last character out", "abcde", 5,
     "{Right}{Right}X{Enter}", "abXcd", false, 0, true},
    {"Ins switches to insert for the rest of the edit", "abc", 10, "{Ins}{Right}X{Enter}",
     "aXbc", false, 0, false},
    {"Ins twice is overwrite again", "abc", 10, "{Ins}{Ins}{Right}X{Enter}", "aXc"},

    // What can be typed.
    {"characters outside the set are ignored", "", 10, "a1b2{Enter}", "12", false, 0, false,
     Allowed::Digits},
    {"controls and codes above 126 are never typed", "", 10, "\x01\x7f\xc8z{Enter}", "z",
     false, 0, false, Allowed::Everything},
};

class EditLineCases : public testing::TestWithParam<LineCase> {};

TEST_P(EditLineCases, GivesTheEditedText) {
    const LineCase& c = GetParam();
    SetupFake::Install();
    Editor = {};
    // Set after the reset, which would otherwise wipe it out.
    Editor.InsertMode = c.insert;
    SetupFake::Type(c.keys);
    // EditLine changes the text in place, and the case is const, so it works on a copy.
    std::string text = c.start;
    Setup::EditLine(5, 3, c.width, text, AllowedSet(c.allowed));
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(Editor.EndedWithUp, c.endedWithUp);
    EXPECT_EQ(SetupFake::KeysLeft(), c.keysLeft);
    // A read from an empty queue is answered with Up, which would end the edit and could pass for
    // a real result; this check tells the two apart.
    EXPECT_FALSE(SetupFake::RanOut()) << "the edit wanted more keys than typed";
}

INSTANTIATE_TEST_SUITE_P(LineEditor, EditLineCases, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so blanks and punctuation are dropped. Two descriptions that
                             // differ only in those would give the same name, which it refuses.
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST(LineEditor, ShowsTheFieldPaddedAndCutAndTheCursorAtTheIndex) {
    SetupFake::Install();
    Editor = {};
    SetupFake::Type("{Enter}");
    std::string text = "abcdef";
    Setup::EditLine(10, 4, 4, text, Setup::EditCharRange(32, 126));
    // Reads from one column before the field to one after it, so the blanks on both sides show
    // that only four characters were drawn.
    EXPECT_EQ(SetupFake::Text(9, 4, 6), " abcd ");

    // End on a text wider than the field stops at the field's edge, which
    // ends the edit.
    SetupFake::Type("{End}x");
    // End reaches index 4, the width of the field, and the edit is over before the x is read.
    Setup::EditLine(10, 4, 4, text, Setup::EditCharRange(32, 126));
    EXPECT_EQ(SetupFake::KeysLeft(), 1);
    // The cut is for display only: the two characters that did not fit are still in the text after
    // both edits.
    EXPECT_EQ(text, "abcdef");

    SetupFake::Install();
    // Two Rights put the cursor at index 2, where x overwrites the first l: "hello" becomes
    // "hexlo" and the index moves to 3.
    SetupFake::Type("{Right}{Right}x{Up}");
    text = "hello";
    Setup::EditLine(3, 2, 10, text, Setup::EditCharRange(32, 126));
    int col = 0, row = 0;
    SetupFake::Cursor(col, row);
    // Eleven cells from column 3 take in the field of 10 and one blank after it.
    EXPECT_EQ(SetupFake::Text(3, 2, 11), "hexlo      ");
    EXPECT_EQ(col, 3 + 3);   // after "hex"
    EXPECT_EQ(row, 2);
    EXPECT_EQ(text, "hexlo");
}

TEST(LineEditor, ShowsTheInsertModeNearTheBottomRight) {
    struct Size {
        int columns, rows;
    };
    // Three sizes show that the place follows the window and is not fixed for 80 by 25.
    for (Size size : {Size{80, 25}, Size{100, 40}, Size{40, 12}}) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        SetupFake::Install(size.columns, size.rows);
        Editor = {};
        // On 80 by 25 this is column 69 of row 24, so the nine letters of "Overwrite" end at
        // column 77. On 40 by 12 it is column 29 of row 11.
        int col = size.columns - 11, row = size.rows - 1;
        std::string text;
        SetupFake::Type("{Enter}");
        Setup::EditLine(1, 1, 10, text, Setup::EditCharRange(32, 126));
        EXPECT_EQ(SetupFake::Text(col, row, 9), "Overwrite");
        // Checks the whole row, so that nothing else was drawn beside the word.
        EXPECT_EQ(SetupFake::Row(row), std::string(col - 1, ' ') + "Overwrite");

        SetupFake::Type("{Ins}");
        SetupFake::Type("{Enter}");
        Setup::EditLine(1, 1, 10, text, Setup::EditCharRange(32, 126));
        // Three blanks must follow the shorter word, or the end of "Overwrite" would remain and
        // read "Insertite".
        EXPECT_EQ(SetupFake::Text(col, row, 9), "Insert   ");

        // The mode carries over into the next edit, and Ins flips it back.
        SetupFake::Type("{Ins}{Enter}");
        Setup::EditLine(1, 1, 10, text, Setup::EditCharRange(32, 126));
        EXPECT_EQ(SetupFake::Text(col, row, 9), "Overwrite");
        // The edit before left overwrite on, so three flips end in insert.
        SetupFake::Type("{Ins}{Ins}{Ins}{Enter}");
        Setup::EditLine(1, 1, 10, text, Setup::EditCharRange(32, 126));
        EXPECT_EQ(SetupFake::Text(col, row, 9), "Insert   ");
        EXPECT_TRUE(Setup::InsertActive());
    }
    // A window narrower than the distance from its edge.
    SetupFake::Install(8, 1);
    // The loop above ends with insert on, so without this reset the word shown would be "Insert".
    Editor = {};
    SetupFake::Type("{Enter}");
    std::string text;
    Setup::EditLine(1, 1, 2, text, Setup::EditCharRange(32, 126));
    // Eight columns less 11 and one row less 1 fall off the screen, so the position is held at
    // 1;1. The output is searched instead of the cells, because the ninth letter wraps and scrolls
    // the only row away.
    EXPECT_NE(SetupFake::Output().find("\x1b[1;1HOverwrite"), std::string::npos);
}

struct NumberCase {
    const char* what;
    std::string keys;
    std::int32_t value;           // what comes back
    bool inRange;
    // Counts the texts that were no number; a number out of range is refused without a bell.
    int bells;
    bool endedWithUp = false;
    int keysLeft = 0;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.what; }

// The field is two wide, so a second character ends an entry without Enter. In "153{Enter}" the 15
// is refused and the 3 replaces it; in "1+2{Enter}" the "1+" beeps and the 2 replaces it. In
// "15{Right}{Del}{Enter}" the refused 15 is still there, Right steps past the 1, and Del removes
// the 5, leaving 1. Up leaves even without an acceptable number, while Enter and Down ask again.
const NumberCase kNumberCases[] = {
    {"Enter takes the starting value", "{Enter}", 1, true, 0},
    {"one digit and Enter", "7{Enter}", 7, true, 0},
    {"two digits end the entry by themselves", "12x", 12, true, 0, false, 1},
    {"a plus sign before a digit is a number", "+9", 9, true, 0},
    {"0 is refused in silence and asked again", "0{Enter}3{Enter}", 3, true, 0},
    {"15 is refused in silence and asked again", "153{Enter}", 3, true, 0},
    {"a lone plus beeps and asks again", "+{Enter}4{Enter}", 4, true, 1},
    {"a lone minus beeps and asks again", "-{Enter}4{Enter}", 4, true, 1},
    {"a sign after a digit is no number", "1+2{Enter}", 2, true, 1},
    {"an emptied text beeps and asks again", "{Del}{Enter}5{Enter}", 5, true, 1},
    {"a negative number is out of range", "-5{Up}", -5, false, 0, true},
    {"the refused text stays for editing", "15{Right}{Del}{Enter}", 1, true, 0},
    {"Up leaves with the number of the range", "6{Up}", 6, true, 0, true},
    {"Up leaves with a number out of range", "15{Up}", 15, false, 0, true},
    {"Up on a lone sign leaves with no number", "-{Up}", 0, false, 1, true},
    {"Down does not leave without a number", "0{Down}2{Down}", 2, true, 0},
};

class EditNumberCases : public testing::TestWithParam<NumberCase> {};

TEST_P(EditNumberCases, AsksUntilTheNumberIsInRange) {
    const NumberCase& c = GetParam();
    SetupFake::Install();
    Editor = {};
    SetupFake::Type(c.keys);
    // Differs from the 0 expected for a lone sign with Up, so that row shows the value being
    // overwritten and not just left alone.
    std::int32_t value = 1;
    bool inRange = Setup::EditNumber(22, 10, 2, value, 1, 14);
    // Checked whatever inRange says: after "-5{Up}" the number -5 comes back along with false.
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(inRange, c.inRange);
    EXPECT_EQ(SetupFake::Bells(), c.bells);
    EXPECT_EQ(Editor.EndedWithUp, c.endedWithUp);
    EXPECT_EQ(SetupFake::KeysLeft(), c.keysLeft);
    EXPECT_FALSE(SetupFake::RanOut()) << "the entry wanted more keys than typed";
}

INSTANTIATE_TEST_SUITE_P(NumberEntry, EditNumberCases, testing::ValuesIn(kNumberCases),
                         [](const testing::TestParamInfo<NumberCase>& info) {
                             std::string name;
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold.
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST(NumberEntry, ShowsTheNumberRightAlignedAtTheEnd) {
    SetupFake::Install();
    Editor = {};
    SetupFake::Type("7{Enter}");
    std::int32_t value = 1;
    Setup::EditNumber(22, 10, 2, value, 1, 14);
    // Three cells cover the field of two and the blank after it: the 7 stands in column 23, at the
    // right edge of the field.
    EXPECT_EQ(SetupFake::Text(22, 10, 3), " 7 ");

    // The value is 7 from the entry before. Typing 1 replaces it, and the 2 fills the field, so no
    // Enter is needed.
    SetupFake::Type("12");
    Setup::EditNumber(22, 10, 2, value, 1, 14);
    EXPECT_EQ(SetupFake::Text(22, 10, 2), "12");
}

TEST(NumberEntry, StartsFromTheValueAsText) {
    SetupFake::Install();
    Editor = {};
    // End puts the cursor after "-3", so the 4 is appended and gives -34. Typed without End, it
    // would replace the old text and give 4.
    SetupFake::Type("{End}4{Enter}");
    std::int32_t value = -3;
    EXPECT_TRUE(Setup::EditNumber(1, 1, 4, value, -100, 100));
    EXPECT_EQ(value, -34);
    EXPECT_EQ(SetupFake::Text(1, 1, 4), " -34");
}

TEST(NumberEntry, NumbersBeyond32BitsAreNoNumbers) {
    SetupFake::Install();
    Editor = {};
    // The first number is one above the largest 32-bit value, so it beeps like a text that is no
    // number; the second is the largest itself and is taken.
    SetupFake::Type("2147483648{Enter}2147483647{Enter}");
    std::int32_t value = 0;
    // A width of 12 leaves room for the 11 characters of "-2147483648", so these entries end by
    // Enter and not by filling the field.
    EXPECT_TRUE(Setup::EditNumber(1, 1, 12, value, 0, 2147483647));
    EXPECT_EQ(value, 2147483647);
    EXPECT_EQ(SetupFake::Bells(), 1);

    SetupFake::Type("-2147483648{Enter}");
    // The lowest value is written as a subtraction because 2147483648 does not fit in an int, and
    // the minus sign is not part of the literal.
    EXPECT_TRUE(Setup::EditNumber(1, 1, 12, value, -2147483647 - 1, 0));
    EXPECT_EQ(value, -2147483647 - 1);
    // Bells count from Install, so 1 is still the beep of the first entry and the lowest value
    // caused none.
    EXPECT_EQ(SetupFake::Bells(), 1);
}

TEST(LineEditor, BeepIsTheBell) {
    SetupFake::Install();
    Setup::Beep();
    // Compares the whole output, so a beep may not move the cursor or draw anything.
    EXPECT_EQ(SetupFake::Output(), "\x07");
}

}  // namespace
