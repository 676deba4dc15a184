// The field editors over the fake terminal and line: overwrite in place,
// number texts refused and retried, the low bits kept, the caller's level
// as the ceiling of Security, and the password rules.
#include <functional>
#include <sstream>
#include <string>

#include "door/form/editors.h"
#include "door/form/field_keys.h"
#include "tests/unit/form_test_support.h"

namespace {

using namespace FormTest;
using Fixtures::MakeUser;

// Base::SetUp gives each test a fresh Door with remote mode, a caller level of 65000 and four
// distinct colours. The loops below call Fake::Reset alone between cases, so whatever a case puts
// into Door stays there until a later case sets it again.
class Editors : public Base {};

// The expected bytes hold no copy of the old text before the echo: the cursor is placed on what
// already stands in the slot. BOB covers JOH, the untouched "N SMITH" stays part of the result,
// and the final draw pads the ten characters to the width of 35.
TEST_F(Editors, TextIsTypedOverNotCleared) {
    std::string name = "JOHN SMITH";
    Fake::TypeLine("BOB\r");
    EditTextField(name, 9, 5, 35, kTextChars);
    EXPECT_EQ(name, "BOBN SMITH");
    EXPECT_EQ(Fake::LineOutput(),
              Goto(9, 5) + "BOB" + Goto(9, 5) + kValue + "BOBN SMITH" + std::string(25, ' '));
}

// Right steps over a character and keeps it, while Backspace turns the one before the cursor into
// a blank. Trailing blanks are then dropped, so four Rights and four Backspaces over JOHN leave an
// empty string.
TEST_F(Editors, TextCases) {
    struct Case {
        const char* name;
        std::string start, keys, result;
        int width;
    } cases[] = {
        {"enter alone drops only trailing blanks", "AB  ", "\r", "AB", 10},
        {"backspace over the rest shortens", "JOHN", "\x1b[C\x1b[C\x1b[C\x1b[C\b\b\b\b\r", "", 10},
        {"blanks typed over the end shorten", "JOHN SMITH", "JOHN      \r", "JOHN", 35},
        {"a longer text than the width is cut", "ABCDEFGH", "\r", "ABCD", 4},
        {"typing past the old end lengthens", "AB", "ABCD\r", "ABCD", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fake::Reset();
        Fake::TypeLine(c.keys);
        std::string text = c.start;
        EditTextField(text, 13, 6, c.width, kTextChars);
        EXPECT_EQ(text, c.result);
    }
}

TEST_F(Editors, FullWidthNameEndsWithoutEnter) {
    std::string name;
    std::string typed(35, 'Q');
    // No Enter is among these keys: the 35th Q fills the width and ends the edit by itself, so Z
    // must not be swallowed.
    Fake::TypeLine(typed + "Z");
    EditTextField(name, 9, 5, 35, kTextChars);
    EXPECT_EQ(name, typed);
    // The key after the 35th is left for the command loop.
    Fake::ClearOutput();
    EXPECT_EQ(GetCommandKey(false), 'Z');
}

// One edit of a 16-bit field: keys are typed over the digits of start, and a text of five
// characters needs no Enter in keys.
struct NumberCase {
    const char* name;
    std::uint16_t start;
    std::string keys;
    std::uint16_t result;
    std::string redraw;   // the slot as drawn at the end
};

// A result above the range wraps instead of being refused: 99999 - 65536 = 34463. Blanks before
// the digits do no harm, so " 12" typed over "99" reads as 12, and three blanks over "500" leave
// no digit and store 0.
TEST_F(Editors, UnsignedNumbers) {
    const NumberCase cases[] = {
        {"enter keeps the value", 24, "\r", 24, "   24"},
        {"letters are neither taken nor echoed", 0, "a7b\r", 7, "    7"},
        {"a leading blank is allowed", 99, " 12\r", 12, "   12"},
        {"above 65535 keeps the low 16 bits", 0, "99999", 34463, "34463"},
        {"blanks only store 0", 500, "   \r", 0, "    0"},
        {"five digits end the edit", 1, "65535", 65535, "65535"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fake::Reset();
        Fake::TypeLine(c.keys);
        std::uint16_t value = c.start;
        EditWordField(value, 44, 12);
        EXPECT_EQ(value, c.result);
        const std::string& out = Fake::LineOutput();
        // The slot is placed several times during an edit, for the text to edit, for the typing
        // and for the result. Searching from the end picks out the last draw, which is
        // right-aligned in five columns and in the value colour.
        EXPECT_EQ(out.substr(out.rfind(Goto(44, 12))), Goto(44, 12) + kValue + c.redraw);
    }
}

TEST_F(Editors, ABlankBetweenDigitsIsRefusedAndEditedAgain) {
    // "1 2" is no number: the edit starts again on that same text, which the
    // second pass completes to 132.
    Fake::TypeLine("1 2\r\x1b[C3\r");
    // The keys cover "50" from the left: 1 replaces the 5, the blank replaces the 0, and the 2 is
    // added behind them, which makes "1 2".
    std::uint16_t value = 50;
    EditWordField(value, 20, 10);
    EXPECT_EQ(value, 132);
    std::string first = Goto(20, 10) + kText + "50   " + Goto(20, 10) + "1 2";
    // Right shows the "1" it passes, then the "3" replaces the blank.
    std::string second = Goto(20, 10) + kText + "1 2  " + Goto(20, 10) + "13";
    // The value colour appears once, after the accepted text. The refused pass goes straight back
    // to the text colour, with "1 2" left-aligned and padded to five columns.
    EXPECT_EQ(Fake::LineOutput(), first + second + Goto(20, 10) + kValue + "  132");
}

TEST_F(Editors, RefusedTextKeepsWhatIsTypedPastItsEnd) {
    // Three Rights step over the kept "1 2", so the 4 and the 5 land in the fourth and fifth
    // places.
    Fake::TypeLine("1 2\r\x1b[C\x1b[C\x1b[C45\r");
    std::uint16_t value = 0;
    EditWordField(value, 20, 10);
    // "1 245" is refused too; its blank is typed over on the third pass.
    EXPECT_EQ(value, 0);
}

// Typed numbers wrap into the signed range: 40000 - 65536 = -25536. That redraw takes six columns
// although five characters were typed, because the result needs a sign and five digits.
TEST_F(Editors, SignedNumbers) {
    struct Case {
        std::int16_t start;
        std::string keys;
        std::int16_t result;
        std::string editText, redraw;
    } cases[] = {
        {-5, "\r", -5, "-5   ", "   -5"},
        // Six places only for a value that needs them: it survives Enter.
        {-32768, "\r", -32768, "-32768", "-32768"},
        {-10000, "\r", -10000, "-10000", "-10000"},
        {-9999, "\r", -9999, "-9999", "-9999"},
        {12, "-12\r", -12, "12   ", "  -12"},
        // Five characters end the edit without Enter.
        {0, "40000", -25536, "0    ", "-25536"},
        {0, "12345", 12345, "0    ", "12345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Fake::Reset();
        Fake::TypeLine(c.keys);
        std::int16_t value = c.start;
        EditIntField(value, 44, 14);
        EXPECT_EQ(value, c.result);
        const std::string& out = Fake::LineOutput();
        // The head of the output is the text offered for editing, left-aligned and padded to five
        // places, or six long for -10000 and below. With a five-place limit there, Enter alone
        // would lose the last digit of -32768.
        EXPECT_EQ(out.substr(0, Goto(44, 14).size() + kText.size() + c.editText.size()),
                  Goto(44, 14) + kText + c.editText);
        EXPECT_EQ(out.substr(out.rfind(Goto(44, 14))), Goto(44, 14) + kValue + c.redraw);
    }
}

// The slot has three places, so the third digit ends the edit without Enter. The stored value is
// 300 - 256 = 44, and the redraw shows that value, not the typed 300.
TEST_F(Editors, ByteKeepsTheLowEightBits) {
    Fake::TypeLine("300");
    std::uint8_t value = 7;
    EditByteField(value, 75, 16);
    EXPECT_EQ(value, 44);
    EXPECT_EQ(Fake::LineOutput(), Goto(75, 16) + kText + "7  " + Goto(75, 16) + "300" +
                                      Goto(75, 16) + kValue + " 44");
}

// A number above the caller's level is lowered to it, not refused: 200 becomes 100 for a caller of
// level 100. In the blank case the blank is ignored and the 5 replaces the 1 of "10", giving 50.
TEST_F(Editors, SecurityIsCappedAtTheCallersLevel) {
    struct Case {
        std::uint16_t caller;
        std::string keys;
        std::uint16_t result;
    } cases[] = {
        {100, "200\r", 100}, {65000, "65535", 65000}, {100, "50\r", 50},
        // No blank can be typed; a Backspace still leaves one, and is retried.
        {100, " 5\r", 50}, {65000, "\x1b[C\x1b[C\b\r\x1b[C3\r", 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Fake::Reset();
        Door.CallerSecurity = c.caller;
        // The starting levels matter because keys are typed over their digits. From 100, two
        // Rights and a Backspace make "1 0", which is refused; the next Right and 3 then complete
        // it to 130.
        Door.CurrentUser = MakeUser({.security = c.caller == 100 ? std::uint16_t{10}
                                                                 : std::uint16_t{100}});
        Fake::TypeLine(c.keys);
        EditSecurity();
        EXPECT_EQ(Door.CurrentUser.Security.Get(), c.result);
    }
}

// The retry after a refused text has to stop once no key can come. The field then holds 0 from the
// failed conversion of "1 2", not the 50 it had before.
TEST_F(Editors, CarrierLossEndsANumberEditWithItsLastConversion) {
    Fake::TypeLine("1 2\r");   // refused; then the caller hangs up
    std::uint16_t value = 50;
    EditWordField(value, 20, 10);
    EXPECT_TRUE(Door.InputCarrierLost);
    EXPECT_EQ(value, 0);
}

struct PasswordCase {
    const char* name;
    bool privateMode;
    std::string start, keys, result;
};

// The same typing rules hold in both modes, since private mode changes what is drawn and not what
// is stored. The password has 15 places, so the 15-letter case ends without Enter. A typed star
// replaces A with a real star, so a star in the text cannot be taken as a mark for an unchanged
// character.
TEST_F(Editors, PasswordRules) {
    const PasswordCase cases[] = {
        {"enter alone, public", false, "SECRET", "\r", "SECRET"},
        {"enter alone, private", true, "SECRET", "\r", "SECRET"},
        {"typed over in place, private", true, "SECRET", "\x1b[Cx\r", "SxCRET"},
        {"typed over in place, public", false, "SECRET", "AB\r", "ABCRET"},
        {"longer, private", true, "AB", "\x1b[C\x1b[CCDEF\r", "ABCDEF"},
        {"longer, public", false, "AB", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},
        {"backspace blanks its place", true, "ABCD", "\x1b[C\x1b[C\x1b[C\x1b[C\b\r", "ABC"},
        {"backspace in the middle", false, "ABCD", "\x1b[C\x1b[C\b\r", "A CD"},
        {"an empty password gets one", true, "", "PW\r", "PW"},
        {"typing a star is a star", true, "AB", "*\r", "*B"},
    };
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fake::Reset();
        // Fake::Reset does not touch Door, so the mode has to be set for each case, or it would
        // carry over from the one before.
        Door.PrivateMode = c.privateMode;
        Door.CurrentUser = MakeUser({.password = c.start});
        Fake::TypeLine(c.keys);
        EditPassword();
        EXPECT_EQ(Door.CurrentUser.Password.View(), c.result);
    }
}

TEST_F(Editors, PrivatePasswordIsNeverShown) {
    Door.PrivateMode = true;
    Door.CurrentUser = MakeUser({.password = "SECRET"});
    Fake::TypeLine("\x1b[Cxy\r");
    EditPassword();
    EXPECT_EQ(Door.CurrentUser.Password.View(), "SxyRET");
    // Seven squares are drawn for a password of six characters, so the redraw does not give its
    // length. With 13 blanks it covers 20 columns, against the 15 of the edit.
    std::string squares = std::string(7, '\xFE') + std::string(13, ' ');
    // The echo is three stars: one for the S that Right steps over, and one each for the typed x
    // and y.
    EXPECT_EQ(Fake::LineOutput(), Goto(13, 7) + "******" + std::string(9, ' ') + Goto(13, 7) +
                                      "***" + Goto(13, 7) + kValue + squares);
    // The comparison above covers the line alone, so the local screen is searched separately for
    // the old password and for the typed letters.
    EXPECT_EQ(Fake::LocalOutput().find("SECRET"), std::string::npos);
    EXPECT_EQ(Fake::LocalOutput().find("xy"), std::string::npos);
}

TEST_F(Editors, PublicPasswordIsShownAndRedrawn) {
    Door.PrivateMode = false;
    Door.CurrentUser = MakeUser({.password = "PW"});
    Fake::TypeLine("X\r");
    EditPassword();
    EXPECT_EQ(Fake::LineOutput(), Goto(13, 7) + "PW" + std::string(13, ' ') + Goto(13, 7) +
                                      "X" + Goto(13, 7) + kValue + "XW" + std::string(13, ' '));
}

// Each key reaches its field through the table of editing keys, in its slot.
TEST_F(Editors, EveryEditingKeyEditsItsField) {
    // A case names its record field by text, which lets one loop check fields of different types
    // through UserFieldText. The values include what was left of the old content: 3 typed over a
    // security of 20 gives 30, well below the caller's 65000.
    struct Case {
        std::uint8_t key;
        std::string keys;
        const char* field;
        const char* value;
        int column, row;
    } cases[] = {
        {'N', "BOB\r", "Name", "BOBN SMITH", 9, 5},
        {'L', "X\r", "Location", "XERE", 13, 6},
        {'B', "9\r", "BusinessPhone", "955-1234", 18, 8},
        {'H', "7\r", "HomePhone", "7", 18, 9},
        {'Z', "24\r", "ScreenLength", "24", 20, 10},
        {'U', "1\r", "Uploads", "1", 44, 12},
        {'D', "2\r", "Downloads", "2", 44, 13},
        {'T', "-3\r", "TodayK", "-3", 44, 14},
        {'C', "65535", "Credit", "65535", 44, 15},
        {'A', "5\r", "TimesCalled", "5", 44, 16},
        {'I', "6\r", "UploadsK", "6", 73, 12},
        {'J', "7\r", "DownloadsK", "7", 73, 13},
        {'E', "-8\r", "Elapsed", "-8", 73, 14},
        {'O', "9\r", "Pending", "9", 73, 15},
        {'V', "10\r", "LastPwdChange", "10", 75, 16},
        {'S', "3\r", "Security", "30", 61, 9},
        {'P', "Q\r", "Password", "QW", 13, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        Fake::Reset();
        Door.CurrentUser = MakeUser({.name = "JOHN SMITH", .location = "HERE", .password = "PW",
                                     .businessPhone = "555-1234", .security = 20});
        UserRecord before = Door.CurrentUser;
        Fake::TypeLine(c.keys);
        EditUserField(c.key);
        EXPECT_EQ(Fixtures::UserFieldText(Door.CurrentUser, c.field), c.value);
        // The first bytes sent must place the cursor in the field's own slot, so a key tied to the
        // right field but the wrong place on the form fails here.
        EXPECT_EQ(Fake::LineOutput().substr(0, Goto(c.column, c.row).size()),
                  Goto(c.column, c.row));
        // Every other field is as it was.
        std::istringstream names(Fixtures::UserFieldNames());
        // The fixture gives the field names as one string separated by white space, and the stream
        // splits it. Walking through them catches an edit that also writes to a neighbouring
        // field.
        for (std::string name; names >> name;) {
            if (name == c.field) continue;
            EXPECT_EQ(Fixtures::UserFieldText(before, name),
                      Fixtures::UserFieldText(Door.CurrentUser, name)) << name;
        }
    }
}

// A text field no key changed keeps its bytes: its length (a trailing blank
// within it, a damaged one) and the NULs behind it. One a key changed is
// stored with blanks behind it.
TEST_F(Editors, ATextFieldNoKeyChangedKeepsItsBytes) {
    UserRecord nuls = MakeUser({.name = "SMITH ", .location = "HELSINKI", .businessPhone = "555"});
    nuls.HomePhone.length = 40;   // damaged: its characters are NULs
    // EditTextField on its own turns "AB  " into "AB" even when Enter is the sole key, so the
    // trimmed string cannot simply be stored back. Typing HELSINKI over itself shows that the
    // content decides, not whether keys were pressed.
    const struct {
        const char* what;
        std::uint8_t key;
        std::string keys;
        std::function<void(UserRecord&)> stored;   // empty: the bytes as they were
    } cases[] = {
        {"the name, Enter at once: its trailing blank stays", 'N', "\r", {}},
        {"the location, Enter at once: NULs stay behind it", 'L', "\r", {}},
        {"the business phone, moved over and left", 'B', "\x1b[C\x1b[C\x1b[D\r", {}},
        {"the home phone of a damaged length, Enter at once", 'H', "\r", {}},
        {"the location typed over with its own letters", 'L', "HELSINKI\r", {}},
        {"the location typed over", 'L', "ESPOO   \r", [](UserRecord& r) { r.Location.AssignPadded("ESPOO"); }},
        {"the name's blank typed over", 'N', "\x1b[C\x1b[C\x1b[C\x1b[C\x1b[CX\r",
         [](UserRecord& r) { r.Name.AssignPadded("SMITHX"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fake::Reset();
        Door.CurrentUser = nuls;
        Fake::TypeLine(c.keys);
        EditUserField(c.key);
        UserRecord want = nuls;
        // An empty std::function tests false and would throw if called, so the check is needed for
        // the cases that expect no change.
        if (c.stored) c.stored(want);
        // Comparing whole records as bytes also covers the length and the bytes behind the text,
        // which a comparison of the visible text would miss.
        EXPECT_EQ(Fixtures::RecordBytes(Door.CurrentUser), Fixtures::RecordBytes(want));
    }
}

TEST_F(Editors, LocalModeSendsNothingToTheLine) {
    Door.LocalMode = true;
    Fake::TypeLocal("BOB\r");
    std::string name = "JOHN SMITH";
    EditTextField(name, 9, 5, 35, kTextChars);
    EXPECT_EQ(name, "BOBN SMITH");
    EXPECT_EQ(Fake::LineOutput(), "");
    // The local screen gets its cursor placings with a final H, where the line gets f, so Goto
    // cannot be used for the expected text here.
    EXPECT_EQ(Fake::LocalOutput(), "\x1b[5;9HBOB\x1b[5;9H" + kValue + "BOBN SMITH" +
                                       std::string(25, ' '));
}

}  // namespace
