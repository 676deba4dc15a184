// Key and line input from both sides, over the fake terminal and line.
#include <gtest/gtest.h>

#include <string>

#include "door/console/input.h"
#include "door/state/door_state.h"
#include "tests/support/fake_platform.h"

namespace {

using namespace std::string_literals;

class ConsoleInput : public ::testing::Test {
protected:
    void SetUp() override {
        Fake::Reset();
        Door = DoorState{};
        Door.TextColour = "\x1b[0;1;36m";
        Door.LocalMode = false;
    }
};

TEST_F(ConsoleInput, CommandKeyClearsThePromptAndEchoesBothWays) {
    Fake::TypeLine("n");
    EXPECT_EQ(GetCommandKey(true), 'N');
    std::string prompt = "\x1b[20;37f\x1b[0;1;36m" + std::string(42, ' ') + "\x1b[20;37f";
    EXPECT_EQ(Fake::LineOutput(), prompt + "n");
    std::string local = "\x1b[20;37H\x1b[0;1;36m" + std::string(42, ' ') + "\x1b[20;37H";
    EXPECT_EQ(Fake::LocalOutput(), local + "N");
}

TEST_F(ConsoleInput, CommandKeyWithoutClearingSendsOnlyTheEcho) {
    Fake::TypeLocal("b");
    EXPECT_EQ(GetCommandKey(false), 'B');
    EXPECT_EQ(Fake::LineOutput(), "b");
    EXPECT_EQ(Fake::LocalOutput(), "B");
}

TEST_F(ConsoleInput, BlanksAreSwallowedAndLocalKeysComeFirst) {
    Fake::TypeLine(" x");
    Fake::TypeLocal("  y");
    EXPECT_EQ(GetCommandKey(false), 'Y');
    EXPECT_EQ(GetCommandKey(false), 'X');
}

TEST_F(ConsoleInput, CallerCursorSequencesAfterTheirEsc) {
    // ESC arrives as a key of its own, then "[" and the final character.
    Fake::TypeLine("\x1b[D\x1b[C\x1b[H\x1b[K[M[G[O[A");
    const int expected[] = {27, '<', 27, '>', 27, kKeyHome, 27, kKeyEnd, '>', kKeyHome, kKeyEnd, 0};
    for (int e : expected) EXPECT_EQ(GetCommandKey(false), e);
    // The ESC goes back to the caller as typed; the sequences echo nothing.
    EXPECT_EQ(Fake::LineOutput(), "\x1b\x1b\x1b\x1b");
}

TEST_F(ConsoleInput, LocalSpecialKeys) {
    Fake::TypeLocal("\0\x4b\0\x4d\0\x47\0\x4f\0\x48\0\x50"s);
    const int expected[] = {'<', '>', kKeyHome, kKeyEnd, 0, 0};
    for (int e : expected) EXPECT_EQ(GetCommandKey(false), e);
    EXPECT_EQ(Fake::LocalOutput(), "");
}

TEST_F(ConsoleInput, ControlCharactersDoNotReachTheLocalTerminal) {
    Fake::TypeLine("\x1b");
    EXPECT_EQ(GetCommandKey(false), 27);
    EXPECT_EQ(Fake::LocalOutput(), " ");
    EXPECT_EQ(Fake::LineOutput(), "\x1b");
}

TEST_F(ConsoleInput, LocalModeNeverTouchesTheLine) {
    Door.LocalMode = true;
    Fake::TypeLine("a");
    Fake::TypeLocal("b");
    EXPECT_EQ(GetCommandKey(true), 'B');
    EXPECT_EQ(Fake::LineOutput(), "");
}

TEST_F(ConsoleInput, CarrierLossAtTheCommandPromptIsFatal) {
    Fake::SetCarrier(false);
    EXPECT_EXIT(GetCommandKey(true), ::testing::ExitedWithCode(1), "");
}

// Keys still unread when the carrier has gone came with the drop: not one
// of them is taken, at a command key or in a line edit.
TEST_F(ConsoleInput, NoKeyIsTakenOnceTheCarrierIsLost) {
    Fake::TypeLine("q");
    Fake::SetCarrier(false);
    EXPECT_EXIT(GetCommandKey(false), ::testing::ExitedWithCode(1), "");
    std::string text = "12345";
    InputText(text, false, 5, kTextChars);
    EXPECT_TRUE(Door.InputCarrierLost);
    EXPECT_EQ(text, "12345");
    EXPECT_EQ(Fake::KeysLeft(), 1u);
}

TEST_F(ConsoleInput, HangUpJustAfterBracketIsFatal) {
    Fake::TypeLine("[");
    EXPECT_EXIT(GetCommandKey(false), ::testing::ExitedWithCode(1), "");
}

struct EditCase {
    const char* name;
    std::string start;
    std::string keys;        // from the caller
    const CharSet* allowed;
    int maximum;
    std::string result;
    std::string echo;        // what the caller is sent back
};

TEST_F(ConsoleInput, InputTextRules) {
    const EditCase cases[] = {
        {"overwrite then enter", "12345", "3\r", &kTextChars, 5, "32345", "3"},
        {"full field ends by itself", "12345", "98765", &kTextChars, 5, "98765", "98765"},
        {"backspace blanks the place before", "abcde", "\x1b[C\x1b[C\b\r", &kTextChars, 5,
         "a cde", "ab\b \b"},
        {"backspace at the start does nothing", "abc", "\bX\r", &kTextChars, 3, "Xbc", "X"},
        {"left moves back", "abc", "xy\x1b[Dz\r", &kTextChars, 3, "xzc", "xy\x1b[1Dz"},
        {"right stops at the last character", "ab", "\x1b[C\x1b[C\x1b[Cz\r", &kTextChars, 5,
         "az", "az"},
        {"keys outside the set do nothing", "  ", "a1b2", &kUnsignedChars, 2, "12", "12"},
        {"typed beyond the length is not kept", "ab", "xyz\r", &kTextChars, 5, "xy", "xyz"},
        {"caller cannot type a bracket", "ab", "[x\r", &kTextChars, 2, "ab", ""},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fake::Reset();
        Fake::TypeLine(c.keys);
        std::string text = c.start;
        InputText(text, false, static_cast<std::uint8_t>(c.maximum), *c.allowed);
        EXPECT_EQ(text, c.result);
        EXPECT_EQ(Fake::LineOutput(), c.echo);
        EXPECT_FALSE(Door.InputCarrierLost);
    }
}

TEST_F(ConsoleInput, InputTextEchoes) {
    Fake::TypeLine("\x1b[Cx\r");
    std::string text = "secret";
    InputText(text, true, 6, kTextChars);
    EXPECT_EQ(text, "sxcret");
    // ESC is not allowed, so it is neither stored nor echoed; Right shows a
    // masked "*" for the password character it passes.
    EXPECT_EQ(Fake::LineOutput(), "**");
    EXPECT_EQ(Fake::LocalOutput(), "**");
}

// The Right arrow shows the character it passes: a control byte of a
// damaged record goes to both sides as a blank.
TEST_F(ConsoleInput, RightArrowShowsARecordsControlByteAsABlank) {
    Fake::TypeLine("\x1b[C\x1b[C\r");
    std::string text = "\x1b" "cd";
    InputText(text, false, 3, kTextChars);
    EXPECT_EQ(Fake::LineOutput(), " c");
    EXPECT_EQ(Fake::LocalOutput(), " c");
}

TEST_F(ConsoleInput, InputTextEndsOnCarrierLossKeepingWhatWasTyped) {
    Fake::TypeLine("ab");
    std::string text = "-----";
    InputText(text, false, 5, kTextChars);
    EXPECT_TRUE(Door.InputCarrierLost);
    EXPECT_EQ(text, "ab---");
}

}  // namespace
