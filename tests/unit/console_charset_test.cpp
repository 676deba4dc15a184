// The caller's character set: the setting, the probe's answer among what
// the caller types, and which keys a UTF-8 caller may type as text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "door/console/caller_charset.h"
#include "door/console/input.h"
#include "door/state/door_state.h"
#include "platform/line.h"
#include "tests/support/fake_platform.h"

namespace {

class CallerCharsetUnit : public ::testing::Test {
protected:
    // The variable is removed before each test as well as after it, so neither the environment the
    // tests were started from nor an earlier test decides the character set.
    void SetUp() override {
        Fake::Reset();
        Door = DoorState{};
        Door.LocalMode = false;
        unsetenv("KIVRA_CALLER_CHARSET");
    }
    void TearDown() override { unsetenv("KIVRA_CALLER_CHARSET"); }
};

// Letter case does not matter, but the name must match exactly: an empty, unknown or blank-padded
// value such as "utf-8 " falls back to code page 437.
TEST_F(CallerCharsetUnit, SettingNames) {
    struct Case {
        const char* value;
        CallerCharset charset;
    } const cases[] = {
        {"", CallerCharset::Cp437},      {"cp437", CallerCharset::Cp437},
        {"CP437", CallerCharset::Cp437}, {"latin1", CallerCharset::Cp437},
        {"utf-8", CallerCharset::Utf8},  {"UTF-8", CallerCharset::Utf8},
        {"utf8", CallerCharset::Utf8},   {"utf-8 ", CallerCharset::Cp437},
        {"auto", CallerCharset::Auto},   {"Auto", CallerCharset::Auto},
    };
    for (const Case& c : cases) EXPECT_EQ(CallerCharsetSetting(c.value), c.charset) << c.value;
}

// An answer counts only as ESC [ row ; column R with both numbers there. The column comes back and
// just those bytes are cut out; 0 means no answer, and then the bytes stay as they were. Of two
// answers the first is taken and the second is left in place.
TEST_F(CallerCharsetUnit, CursorAnswerIsFoundAmongTypedBytesAndTakenOut) {
    struct Case {
        const char* what;
        std::string bytes;
        int column;
        std::string left;
    } const cases[] = {
        {"alone", "\x1b[5;2R", 2, ""},
        {"after keys", "n\x1b[C\x1b[24;3R>", 3, "n\x1b[C>"},
        {"after a lone ESC", "\x1b\x1b[1;2R", 2, "\x1b"},
        {"cut off", "x\x1b[5;", 0, "x\x1b[5;"},
        {"no row", "\x1b[;2R", 0, "\x1b[;2R"},
        {"one number only", "\x1b[12R", 0, "\x1b[12R"},
        {"another final", "\x1b[1;2H", 0, "\x1b[1;2H"},
        {"too many digits", "\x1b[1;20000R", 0, "\x1b[1;20000R"},
        {"the first of two", "\x1b[1;2R\x1b[1;3R", 2, "\x1b[1;3R"},
    };
    for (const Case& c : cases) {
        // TakeCursorAnswer edits the string it is given, so each case works on a copy.
        std::string bytes = c.bytes;
        EXPECT_EQ(TakeCursorAnswer(bytes), c.column) << c.what;
        EXPECT_EQ(bytes, c.left) << c.what;
    }
}

// The probe goes out; the answer comes after it with keys typed around it.
TEST_F(CallerCharsetUnit, AutoTakesTheAnswerAndKeepsTheKeys) {
    // The probe draws a two-byte UTF-8 letter from column 1 and asks where the cursor is. A UTF-8
    // terminal shows one character and answers column 2; a code page terminal shows two and
    // answers column 3. A column other than 2, such as 4, also counts as not UTF-8.
    struct Case {
        const char* answer;
        bool utf8;
    } const cases[] = {{"\x1b[3;2R", true}, {"\x1b[3;3R", false}, {"\x1b[3;4R", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Fake::Reset();
        setenv("KIVRA_CALLER_CHARSET", "auto", 1);
        // The answer is queued behind the first write, between two typed keys, so the choice has
        // to wait for it and hand both keys on in their order.
        Fake::TypeLineAfterWrites(1, std::string(">") + c.answer + "<");
        ChooseCallerCharset();
        EXPECT_EQ(Platform::LineUtf8(), c.utf8);
        // After the question the probe returns to column 1 and erases the line, so the test letter
        // does not stay on the caller's screen.
        EXPECT_EQ(Fake::LineOutput(), "\r\xc3\xa9\x1b[6n\r\x1b[K");
        EXPECT_EQ(GetCommandKey(false), '>');
        EXPECT_EQ(GetCommandKey(false), '<');
        EXPECT_EQ(Fake::KeysLeft(), 0u);
    }
}

// A fixed setting decides the line's mode by itself, so the caller's terminal is asked nothing.
TEST_F(CallerCharsetUnit, SettingsOtherThanAutoSendNothing) {
    for (const char* value : {"cp437", "utf-8"}) {
        Fake::Reset();
        setenv("KIVRA_CALLER_CHARSET", value, 1);
        ChooseCallerCharset();
        EXPECT_EQ(Fake::LineOutput(), "") << value;
        EXPECT_EQ(Platform::LineUtf8(), std::string(value) == "utf-8");
    }
}

// The line gives a UTF-8 caller's characters as code page bytes; those from
// 128 up are text wherever text is taken, and nowhere else. The same bytes
// from the console, or from a code page 437 caller, stay refused.
TEST_F(CallerCharsetUnit, CodePageLettersFromAUtf8CallerAreText) {
    struct Case {
        const char* what;
        bool utf8;
        bool fromCaller;
        const CharSet* allowed;
        std::string typed;
        std::string result;
    } const cases[] = {
        {"UTF-8 caller, text", true, true, &kTextChars, "\x82\xcd\xff\r", "\x82\xcd\xff-"},
        {"UTF-8 caller, number", true, true, &kUnsignedChars, "\x82" "7\r", "7---"},
        {"UTF-8 caller, flags", true, true, &kFlagChars, "\x82X\r", "X---"},
        {"code page caller, text", false, true, &kTextChars, "\x82z\r", "z---"},
        {"console, UTF-8 caller on line", true, false, &kTextChars, "\xc3\xa9z\r", "z---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fake::Reset();
        Platform::LineSetUtf8(c.utf8);
        if (c.fromCaller)
            Fake::TypeLine(c.typed);
        else
            Fake::TypeLocal(c.typed);
        // The dashes show which places were written: "\x827" into a number field drops the first
        // byte, stores the 7 in the first place and leaves "7---".
        std::string text = "----";
        InputText(text, false, 4, *c.allowed);
        EXPECT_EQ(text, c.result);
    }
}

}  // namespace
