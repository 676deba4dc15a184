// Key and line input from both sides, over the fake terminal and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/console/input.h"
#include "door/state/door_state.h"
#include "tests/support/fake_platform.h"

namespace {

using namespace std::string_literals;

// Checks GetCommandKey and InputText by queueing bytes as the caller (TypeLine) or at the local
// keyboard (TypeLocal), then comparing the key or edited text with what each side was sent. The
// fake platform and Door are shared global state, so SetUp resets both before each test, and the
// table tests reset the fake again for each row. Input must be queued before the call that reads
// it. Losing the carrier has two outcomes: GetCommandKey exits the program with status 1, while
// InputText returns with Door.InputCarrierLost set.
class ConsoleInput : public ::testing::Test {
protected:
    void SetUp() override {
        Fake::Reset();
        // A fresh DoorState also clears InputCarrierLost, which an earlier test may have left set.
        // The colour below reappears in the expected prompt bytes.
        Door = DoorState{};
        Door.TextColour = "\x1b[0;1;36m";
        Door.LocalMode = false;
    }
};

TEST_F(ConsoleInput, CommandKeyClearsThePromptAndEchoesBothWays) {
    Fake::TypeLine("n");
    EXPECT_EQ(GetCommandKey(true), 'N');
    // The cursor goes to row 20, column 37, 42 blanks wipe the prompt, and the cursor returns so
    // that the echo lands at its start. The two sides differ in the final byte of the cursor move,
    // f for the line and H locally.
    std::string prompt = "\x1b[20;37f\x1b[0;1;36m" + std::string(42, ' ') + "\x1b[20;37f";
    EXPECT_EQ(Fake::LineOutput(), prompt + "n");
    std::string local = "\x1b[20;37H\x1b[0;1;36m" + std::string(42, ' ') + "\x1b[20;37H";
    EXPECT_EQ(Fake::LocalOutput(), local + "N");
}

TEST_F(ConsoleInput, CommandKeyWithoutClearingSendsOnlyTheEcho) {
    Fake::TypeLocal("b");
    EXPECT_EQ(GetCommandKey(false), 'B');
    // Even for a key typed locally, the line gets the character as typed and the local screen gets
    // the upper-case form.
    EXPECT_EQ(Fake::LineOutput(), "b");
    EXPECT_EQ(Fake::LocalOutput(), "B");
}

TEST_F(ConsoleInput, BlanksAreSwallowedAndLocalKeysComeFirst) {
    Fake::TypeLine(" x");
    Fake::TypeLocal("  y");
    // The line's key was queued first, yet the local one wins. The first call skips two blanks to
    // reach y; the second skips the line's blank and finds x.
    EXPECT_EQ(GetCommandKey(false), 'Y');
    EXPECT_EQ(GetCommandKey(false), 'X');
}

// The caller's keys at the command prompt, each escape sequence of his
// terminal one key: what GetCommandKey gives for it and what the caller is
// sent back. Only a lone ESC and ordinary keys are echoed.
TEST_F(ConsoleInput, CallersWholeKeysAtTheCommandPrompt) {
    // Each entry of keys is the result of one GetCommandKey call, in order; 0 stands for input
    // that was used up but gives no command.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<int> keys;
        std::string echo;
    };
    // A bare bracket pair and the same letters after ESC can differ: [M gives '>', but ESC [ M
    // gives 0. In the last row the CR breaks off the sequence, so ESC comes back as 27 and the
    // next call returns 0, with nothing left unread.
    const std::vector<Case> cases = {
        {"Left", "\x1b[D", {'<'}, ""},
        {"Right", "\x1b[C", {'>'}, ""},
        {"Home", "\x1b[H", {kKeyHome}, ""},
        {"End, ANSI-BBS", "\x1b[K", {kKeyEnd}, ""},
        {"Left and Right, application mode", "\x1bOD\x1bOC", {'<', '>'}, ""},
        {"Home, VT220, rxvt, application mode", "\x1b[1~\x1b[7~\x1bOH", {kKeyHome, kKeyHome, kKeyHome}, ""},
        {"End, xterm, VT220, rxvt, application mode", "\x1b[F\x1b[4~\x1b[8~\x1bOF",
         {kKeyEnd, kKeyEnd, kKeyEnd, kKeyEnd}, ""},
        {"Up and Down", "\x1b[A\x1b[B\x1bOA\x1bOB", {0, 0, 0, 0}, ""},
        {"F9", "\x1b[20~", {0}, ""},
        {"F5, F6, F10, F11, F12", "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~", {0, 0, 0, 0, 0}, ""},
        {"Shift-Up", "\x1b[1;2A", {0}, ""},
        {"Ctrl-Right", "\x1b[1;5C", {0}, ""},
        {"F1, F2", "\x1bOP\x1bOQ", {0, 0}, ""},
        {"Delete, PgUp", "\x1b[3~\x1b[5~", {0, 0}, ""},
        {"F1 of the Linux console", "\x1b[[A", {0}, ""},
        {"a cursor position answer", "\x1b[12;2R", {0}, ""},
        {"ESC [ M is a whole sequence, no Right", "\x1b[M", {0}, ""},
        {"a bracket without ESC: the two-character keys", "[D[C[H[K[M[G[O[A", {'<', '>', kKeyHome, kKeyEnd, '>', kKeyHome, kKeyEnd, 0}, ""},
        {"a bracket, then a whole key: the bracket does nothing, the key counts", "[\x1b[Ck", {0, '>', 'K'}, "k"},
        {"a bracket, then a lone ESC: the bracket does nothing, the ESC is a key", "[\x1b", {0, 27}, "\x1b"},
        {"a lone ESC, a key at once after it", "\x1bk", {27, 'K'}, "\x1bk"},
        {"a lone ESC, nothing after it in time", "\x1b", {27}, "\x1b"},
        {"ESC, then a sequence", "\x1b\x1b[D", {27, '<'}, "\x1b"},
        {"a control byte breaks a sequence off", "\x1b[\r", {27, 0}, "\x1b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fake::Reset();
        Fake::TypeLine(c.bytes);
        for (int key : c.keys) EXPECT_EQ(GetCommandKey(false), key);
        EXPECT_EQ(Fake::LineOutput(), c.echo);
        // Shows that no tail of a sequence stays behind to be taken as commands: ESC [ 2 0 ~ must
        // be used up by its single call.
        EXPECT_EQ(Fake::KeysLeft(), 0u);
    }
}

TEST_F(ConsoleInput, LocalSpecialKeys) {
    // The s suffix keeps the NUL bytes; a plain literal would end at the first one. The twelve
    // bytes form six pairs of NUL and scan code, one pair for each call.
    Fake::TypeLocal("\0\x4b\0\x4d\0\x47\0\x4f\0\x48\0\x50"s);
    const int expected[] = {'<', '>', kKeyHome, kKeyEnd, 0, 0};
    for (int e : expected) EXPECT_EQ(GetCommandKey(false), e);
    EXPECT_EQ(Fake::LocalOutput(), "");
}

TEST_F(ConsoleInput, ControlCharactersDoNotReachTheLocalTerminal) {
    Fake::TypeLine("\x1b");
    EXPECT_EQ(GetCommandKey(false), 27);
    // The local side gets a blank in place of the ESC, which a terminal would take as the start of
    // a control sequence.
    EXPECT_EQ(Fake::LocalOutput(), " ");
    EXPECT_EQ(Fake::LineOutput(), "\x1b");
}

TEST_F(ConsoleInput, LocalModeNeverTouchesTheLine) {
    Door.LocalMode = true;
    Fake::TypeLine("a");
    Fake::TypeLocal("b");
    // The caller's a is passed over, and although true asks for the prompt to be cleared, that
    // output stays off the line too.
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
    // EXPECT_EXIT runs the call in a child process, so the q is still queued here for InputText to
    // meet, and the final count of 1 covers the line edit.
    EXPECT_EXIT(GetCommandKey(false), ::testing::ExitedWithCode(1), "");
    std::string text = "12345";
    InputText(text, false, 5, kTextChars);
    EXPECT_TRUE(Door.InputCarrierLost);
    EXPECT_EQ(text, "12345");
    EXPECT_EQ(Fake::KeysLeft(), 1u);
}

TEST_F(ConsoleInput, HangUpJustAfterBracketIsFatal) {
    // The carrier is not dropped explicitly: the input runs out while the second character of the
    // pair is awaited. A lone ESC, by contrast, is returned as 27 when nothing follows.
    Fake::TypeLine("[");
    EXPECT_EXIT(GetCommandKey(false), ::testing::ExitedWithCode(1), "");
}

struct EditCase {
    const char* name;
    std::string start;
    std::string keys;        // from the caller
    // A pointer to a shared set, dereferenced at the call; the set must outlive the table.
    const CharSet* allowed;
    int maximum;
    std::string result;
    std::string echo;        // what the caller is sent back
};

TEST_F(ConsoleInput, InputTextRules) {
    // Backspace row: two Rights echo a and b and put the cursor at index 2, then \b blanks index
    // 1, giving "a cde". Length and maximum are separate limits: with "ab" and a maximum of 5, xyz
    // is echoed whole but only xy is stored.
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
        {"the caller's End and Home do nothing here", "abc", "\x1b[4~\x1bOHx\r", &kTextChars, 3,
         "xbc", "x"},
        {"right in application mode", "abc", "\x1bOCx\r", &kTextChars, 3, "axc", "ax"},
        {"a function key types nothing", "abc", "\x1b[20~\x1b[1;5C\x1bOPx\r", &kTextChars, 3,
         "xbc", "x"},
        {"nor into a number", "   ", "\x1b[1;2A\x1b[15~7\r", &kUnsignedChars, 3, "7  ", "7"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fake::Reset();
        Fake::TypeLine(c.keys);
        // InputText edits its argument in place, so each row works on a copy of start.
        std::string text = c.start;
        InputText(text, false, static_cast<std::uint8_t>(c.maximum), *c.allowed);
        EXPECT_EQ(text, c.result);
        EXPECT_EQ(Fake::LineOutput(), c.echo);
        // Tells a normal end, by Enter or a full field, from one forced by running out of keys.
        EXPECT_FALSE(Door.InputCarrierLost);
    }
}

TEST_F(ConsoleInput, InputTextEchoes) {
    Fake::TypeLine("\x1b[Cx\r");
    std::string text = "secret";
    InputText(text, true, 6, kTextChars);
    // Masking affects only the echo: Right passes the s, and x is stored as itself at index 1.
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
    // The literal is split because a hex escape takes as many hex digits as follow, and c and d
    // would be read as part of it.
    std::string text = "\x1b" "cd";
    InputText(text, false, 3, kTextChars);
    EXPECT_EQ(Fake::LineOutput(), " c");
    EXPECT_EQ(Fake::LocalOutput(), " c");
}

TEST_F(ConsoleInput, InputTextEndsOnCarrierLossKeepingWhatWasTyped) {
    // Two characters neither fill the field of five nor end it with Enter, so the edit stops when
    // the input runs out; the three untouched dashes show that the rest of the text is kept.
    Fake::TypeLine("ab");
    std::string text = "-----";
    InputText(text, false, 5, kTextChars);
    EXPECT_TRUE(Door.InputCarrierLost);
    EXPECT_EQ(text, "ab---");
}

}  // namespace
