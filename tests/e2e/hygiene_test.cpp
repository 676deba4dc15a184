// Terminal hygiene: nothing a caller sends reaches the sysop's terminal
// except as the door echoes it. The caller sends every byte from 0 to 255
// and the escape sequences that would reset a terminal, retitle it, switch
// it to its alternate screen, to application cursor keys, bracketed paste,
// mouse reports, a hidden cursor, reverse video, the line-drawing set, or
// make it answer a query (an answer would arrive as keys typed at the
// console); at the command prompt, the flag-set letter, a search question,
// the text, number and macro-name editors and the info file's key wait.
// Afterwards:
//   - the console's terminal settings were never touched while the door ran,
//     and are as before once it ended;
//   - every byte the console received is the door's own: its escape
//     sequences (cursor, colour, erase, clear, cursor forward), CR, LF and
//     Backspace, text, no other control byte and, in a UTF-8 locale, valid
//     UTF-8 without C1 controls;
//   - a terminal emulator (libvterm) fed those bytes changed none of its
//     modes or properties, rang no bell, answered nothing, still sends the
//     normal cursor keys and no paste brackets, and still shows the form.
// Both in a UTF-8 locale and in the C locale (code page 437 as it is).
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/faults_session.h"

namespace {

std::string AllBytesExcept(const std::string& excluded) {
    std::string out;
    for (int b = 0; b < 256; ++b)
        if (excluded.find(static_cast<char>(b)) == std::string::npos) out += static_cast<char>(b);
    return out;
}

// Sequences a terminal acts on. Their printable parts are typed or echoed
// like any other key; only their control bytes are the danger.
const std::vector<std::string> kSequences = {
    "\x1b" "c",              // full reset
    "\x1b]0;PWNED\x07",      // window title
    "\x1b]2;PWNED\x1b\\",    // window title, ST-ended
    "\x1b[?1049h",           // alternate screen
    "\x1b[?47h",
    "\x1b[?1h",              // application cursor keys
    "\x1b=",                 // application keypad
    "\x1b[?2004h",           // bracketed paste
    "\x1b[?1000h",           // mouse reports
    "\x1b[?25l",             // hidden cursor
    "\x1b[?5h",              // reverse video
    "\x1b(0", "\x0e",        // line-drawing character set
    "\x1b#8",                // screen filled with E
    "\x1b[6n", "\x1b[c", "\x1bZ",   // queries the terminal answers
    "\x1bP1$qm\x1b\\",       // a status request
    "\x1b[2J", "\x1b[H",
    "\x9b?1049h", "\x9d" "0;PWNED\x07",   // the same in C1 form
    "\x07",
};

std::string Joined(const std::vector<std::string>& v, const std::string& drop) {
    std::string out;
    for (const std::string& s : v)
        for (char c : s)
            if (drop.find(c) == std::string::npos) out += c;
    return out;
}

// What the door may send to its console: its own sequences, CR, LF,
// Backspace and text. Gives the first offence, empty when none.
std::string ConsoleOffence(const std::string& bytes, bool utf8) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1b) {
            std::size_t j = i + 1;
            if (j >= bytes.size() || bytes[j] != '[') return "an escape sequence that is no CSI at " + std::to_string(i);
            ++j;
            while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) ++j;
            if (j >= bytes.size() || std::string("HmJKC").find(bytes[j]) == std::string::npos)
                return "a sequence the door does not send, at " + std::to_string(i) + ": " +
                       E2e::EscapeBytes(bytes.substr(i, 12));
            i = j;
            continue;
        }
        if (c == '\r' || c == '\n' || c == '\b') continue;
        if (c < 32 || c == 127) return "control byte " + std::to_string(c) + " at " + std::to_string(i);
        if (!utf8 || c < 0x80) continue;
        // A UTF-8 character, never one of the C1 controls U+0080..U+009F.
        std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || i + length > bytes.size()) return "broken UTF-8 at " + std::to_string(i);
        std::uint32_t cp = c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) return "broken UTF-8 at " + std::to_string(i);
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp >= 0x80 && cp <= 0x9F) return "a C1 control at " + std::to_string(i);
        i += length - 1;
    }
    return "";
}

struct Probe {
    int props = 0, bells = 0;
    std::string lastProp;
};

int OnProp(VTermProp prop, VTermValue*, void* user) {
    auto* p = static_cast<Probe*>(user);
    ++p->props;
    p->lastProp = std::to_string(static_cast<int>(prop));
    return 1;
}
int OnBell(void* user) {
    ++static_cast<Probe*>(user)->bells;
    return 1;
}

std::string Drain(VTerm* vt) {
    std::string out;
    char buffer[256];
    for (std::size_t n; (n = vterm_output_read(vt, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    return out;
}

// A terminal emulator as the sysop's, fed what the console received.
void ExpectTerminalUntouched(const std::string& bytes, bool utf8) {
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    Probe probe;
    VTermScreenCallbacks callbacks{};
    callbacks.settermprop = OnProp;
    callbacks.bell = OnBell;
    vterm_screen_set_callbacks(screen, &callbacks, &probe);
    const std::string fed = utf8 ? bytes : E2e::Cp437TextToUtf8(bytes);
    vterm_input_write(vt, fed.data(), fed.size());
    EXPECT_EQ(probe.props, 0) << "a terminal property changed (last: " << probe.lastProp << ")";
    EXPECT_EQ(probe.bells, 0);
    EXPECT_EQ(E2e::EscapeBytes(Drain(vt)), "") << "the terminal answered";
    vterm_keyboard_key(vt, VTERM_KEY_UP, VTERM_MOD_NONE);
    EXPECT_EQ(E2e::EscapeBytes(Drain(vt)), E2e::EscapeBytes("\x1b[A")) << "cursor keys changed";
    vterm_keyboard_start_paste(vt);
    EXPECT_EQ(E2e::EscapeBytes(Drain(vt)), "") << "bracketed paste switched on";
    // The form is still there, in its own characters (box drawing, not a
    // line-drawing set's letters).
    auto cells = [&](int column, int row, int length) {
        std::string out;
        for (int c = column; c < column + length; ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{row - 1, c - 1}, &cell);
            const std::uint32_t cp = cell.chars[0] ? cell.chars[0] : ' ';
            char name[12];
            std::snprintf(name, sizeof name, cp < 0x80 ? "%c" : "U+%04X", static_cast<unsigned>(cp));
            out += name;
        }
        return out;
    };
    EXPECT_EQ(cells(1, 1, 2), "U+250CU+2500");
    EXPECT_EQ(cells(49, 2, 15), " RA Kivra v1.10");
    EXPECT_EQ(cells(28, 20, 8), "Command?");
    vterm_free(vt);
}

// A caller on a UTF-8 terminal (KIVRA_CALLER_CHARSET=utf-8) sends the same,
// and what UTF-8 makes of it: the code page's characters, C1 controls.
void CallerSendsEverything(bool utf8, bool utf8Caller = false) {
    SCOPED_TRACE(utf8 ? "UTF-8 locale" : "C locale");
    SCOPED_TRACE(utf8Caller ? "UTF-8 caller" : "code page 437 caller");
    FaultsE2e::Bbs bbs;
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(
        s, bbs.folder,
        {.args = {"1"},
         .utf8 = utf8,
         .env = {{"KIVRA_CALLER_CHARSET", utf8Caller ? "utf-8" : "cp437"}},
         .program = bbs.door,
         .callerCharset = utf8Caller ? E2e::Charset::Utf8 : E2e::Charset::Cp437}));
    ASSERT_TRUE(E2e::RunScript(s, "expect line $prompt\nexpect local $localprompt\n"));
    termios raw;
    ASSERT_TRUE(E2e::PtyLocalSettings(s.process, raw));

    // Printable characters that would start a command are kept for the
    // places that take them as text; "[" would start a special key.
    const std::string commands = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz012345678<>.,$%@*?[";
    const std::string printable = AllBytesExcept("").substr(32, 95);
    const std::string notTypable = AllBytesExcept("\r[" + printable);
    std::vector<std::pair<std::string, std::string>> steps = {
        {"the command prompt", AllBytesExcept(commands)},
        {"the flag-set letter", std::string("f").append(AllBytesExcept("ABCDabcd[")) + "a--------"},
        {"a search question", "$s1\r" + AllBytesExcept("<=>[") + Joined(kSequences, "<=>") + ">q"},
        {"the name editor",
         "n" + notTypable + Joined({"\x1b]0;T\x07", "\x1b" "c", "\x1b[?25l", "\x9b?1049h"}, "") + "\r"},
        {"a number editor", std::string("u").append(AllBytesExcept(" 0123456789\r\b[")) + "1\r"},
        {"the macro name", "m" + notTypable + "\r"},
        {"the info file's key wait", "x" + notTypable + " "},
    };
    if (utf8Caller)
        steps.push_back({"the name editor, in UTF-8",
                         "n\xc3\xa9\xe2\x95\x90\xe2\x96\x88\xc3\xbf\xc2\xa0"
                         "\xc2\x9b?1049h\xc2\x9d" "0;T\x07\xc2\x85\xe2\x80\xa8\r"});
    for (const auto& [where, sent] : steps) {
        SCOPED_TRACE(where);
        s.names["sent"] = sent;
        ASSERT_TRUE(E2e::RunScript(s, "line $sent\nexpect line $prompt\n"));
        termios now;
        ASSERT_TRUE(E2e::PtyLocalSettings(s.process, now));
        EXPECT_EQ(E2e::TermiosDifference(raw, now), "") << "the console's settings changed";
    }
    // Everything sent has been taken once the door is quiet at its prompt.
    FaultsE2e::WaitQuiet(s);
    const std::string beforeQuit = s.process.localBytes;
    E2e::RunScript(s, R"(
        line "q"
        expect exit 0
        expect settings restored
    )");
    EXPECT_EQ(ConsoleOffence(s.process.localBytes, utf8), "");
    ExpectTerminalUntouched(beforeQuit, utf8);
}

TEST(Hygiene, NothingTheCallerSendsActsOnTheConsoleInAUtf8Locale) { CallerSendsEverything(true); }
TEST(Hygiene, NothingTheCallerSendsActsOnTheConsoleInTheCLocale) { CallerSendsEverything(false); }
TEST(Hygiene, NothingAUtf8CallerSendsActsOnTheConsole) {
    CallerSendsEverything(true, true);
    CallerSendsEverything(false, true);
}

}  // namespace
