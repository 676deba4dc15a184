// What a caller's terminal sends besides keys, through the real door: titles
// and other strings (OSC, DCS, APC, PM, SOS), answers to requests (DA1, DA2,
// DSR, the cursor position), sequences past the bound, rxvt's keys with
// Shift and Ctrl, an SS3 with parameters, a mouse report, and sequences cut
// off. Each comes split across reads at every byte (the long ones in
// pieces), at the command prompt and then in the Location editor: each is
// one key that does nothing and is not echoed, and Users.Bbs at the end
// holds only what the keys typed after them made. A sequence with no final
// byte of 200,000 bytes holds no memory in the door, and the next key
// counts.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/door_session.h"

namespace {

using E2e::Charset;
using Fixtures::BbsFolder;
using Fixtures::MakeUser;

const UserRecord kJohn = MakeUser({.name = "JOHN SMITH", .location = "HELSINKI", .security = 10});
const UserRecord kBob = MakeUser({.name = "BOB NEWMAN", .security = 20});

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

struct StringCase {
    const char* what;
    std::string bytes;
    int pieces = 0;       // 0: every byte a read of its own
    bool cutOff = false;  // nothing more comes: its end is the escape time
};

// clang-format off
const std::vector<StringCase> kCases = {
    {"OSC title ended by BEL", "\x1b]0;hello\x07"},
    {"OSC title ended by ST, an accented letter in it", "\x1b]2;caf\xc3\xa9\x1b\\"},
    {"DCS: a terminal's status answer", "\x1bP1$r0m\x1b\\"},
    {"APC", "\x1b_Gi=1;OK\x1b\\"},
    {"PM", "\x1b^private\x1b\\"},
    {"SOS", "\x1bXstring\x1b\\"},
    {"OSC past the bound", "\x1b]52;c;" + std::string(600, 'A') + "\x07", 12},
    {"DA1 answer", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
    {"DA2 answer", "\x1b[>41;354;0c"},
    {"DSR answer", "\x1b[0n"},
    {"cursor position answer", "\x1b[24;80R"},
    {"44 parameter bytes", "\x1b[" + Repeat("1;", 22) + "m"},
    {"300 parameter bytes", "\x1b[" + std::string(300, '1') + "A", 10},
    {"rxvt Shift-Delete", "\x1b[3$"},
    {"rxvt Shift-Insert", "\x1b[2$"},
    {"rxvt Ctrl-PgUp", "\x1b[5^"},
    {"rxvt Ctrl-Shift-Home", "\x1b[7@"},
    {"SS3 with parameters: Shift-F1", "\x1bO1;2P"},
    {"SGR mouse report", "\x1b[<0;12;5M"},
    {"a bare ESC [ <", "\x1b[<", 0, true},
    {"Ctrl-Right cut off", "\x1b[1;5", 0, true},
    {"a title that never ends, past the bound", "\x1b]0;" + std::string(300, 't'), 6, true},
};
// clang-format on

// Sends the bytes from the caller in writes of their own, 3 ms apart, well
// within the escape time; the door reads each as it comes.
bool SendSplit(E2e::Session& s, const StringCase& c) {
    std::vector<std::string> parts;
    if (c.pieces == 0) {
        for (char b : c.bytes) parts.emplace_back(1, b);
    } else {
        const std::size_t size = (c.bytes.size() + c.pieces - 1) / c.pieces;
        for (std::size_t at = 0; at < c.bytes.size(); at += size) parts.push_back(c.bytes.substr(at, size));
    }
    for (const std::string& part : parts) {
        if (!E2e::PtySend(s.process, E2e::Side::Line, part)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        E2e::SessionPump(s, 0);
    }
    return !c.cutOff || E2e::RunScript(s, "sleep 400\n");
}

// All cases in one door session, one after another: what one of them left
// behind in the door would show in the next, and in Users.Bbs at the end.
void RunStringCases(const char* setting, Charset terminal) {
    BbsFolder bbs({.users = {kJohn, kBob}, .exitInfo = DoorE2e::RemoteCaller()});
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs,
                                     {.args = {"1"},
                                      .env = {{"KIVRA_CALLER_CHARSET", setting}},
                                      .callerCharset = terminal}));
    ASSERT_TRUE(E2e::RunScript(s, "wait line $prompt\n"));
    for (const StringCase& c : kCases) {
        SCOPED_TRACE(std::string(setting) + ": " + c.what);
        // At the prompt: one key that does nothing, the prompt blanked again
        // and nothing echoed before the next key's echo and the Location
        // editor's cursor; in the editor nothing at all before the next
        // key's echo.
        const bool ok = E2e::RunScript(s, "mark line\n") && SendSplit(s, c) &&
                        E2e::RunScript(s, "line \"l\"\nexpect line next $prompt \"l\\e[6;13f\"\n") &&
                        SendSplit(s, c) &&
                        E2e::RunScript(s, "line \"X\\r\"\nexpect line next \"X\"\nexpect line $prompt\n");
        ASSERT_TRUE(ok);
    }
    if (!E2e::RunScript(s, "line \"q\"\nexpect exit 0\n")) return;
    UserRecord john = kJohn;
    john.Location.AssignPadded("XELSINKI");
    EXPECT_EQ(E2e::EscapeBytes(bbs.UsersBytes()),
              E2e::EscapeBytes(Fixtures::RecordBytes(john) + Fixtures::RecordBytes(kBob)));
}

TEST(TerminalStrings, EachIsOneKeyThatDoesNothingForACodePageCaller) {
    RunStringCases("cp437", Charset::Cp437);
}
TEST(TerminalStrings, EachIsOneKeyThatDoesNothingForAUtf8Caller) {
    RunStringCases("utf-8", Charset::Utf8);
}

// The most memory the process has held, in kB.
long PeakKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A million parameter bytes and no final byte, at the prompt and in an
// editor: nothing of it becomes a key (its "1"s would toggle ClearScreen),
// the door's memory does not grow with it, and once the escape time has
// passed the next keys count. A door that held the sequence would peak some
// 980 kB higher; the bound leaves room for the sanitizers' own bookkeeping,
// which grows the peak by up to about 130 kB whatever the sequence's length.
TEST(TerminalStrings, AnEndlessSequenceHoldsNoMemoryAndTheNextKeyCounts) {
    BbsFolder bbs({.users = {kJohn, kBob}, .exitInfo = DoorE2e::RemoteCaller()});
    E2e::Session s;
    ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
    s.names["endless"] = "\x1b[" + std::string(1000000, '1');
    ASSERT_TRUE(E2e::RunScript(s, "wait line $prompt\nsleep 200\n"));
    const long before = PeakKb(s.process.pid);
    ASSERT_GT(before, 0);
    ASSERT_TRUE(E2e::RunScript(s, R"(
        mark line
        line $endless
        sleep 400
        expect line next $prompt
        expect line quiet
        line "l"
        sleep 200
        mark line
        line $endless
        sleep 400
        expect line quiet
        line "X\r"
        expect line $prompt
    )"));
    const long after = PeakKb(s.process.pid);
    EXPECT_LT(after - before, 256) << "kB more at the peak: " << before << " -> " << after;
    E2e::RunScript(s, "line \"q\"\nexpect exit 0\n");
    UserRecord john = kJohn;
    john.Location.AssignPadded("XELSINKI");
    EXPECT_EQ(E2e::EscapeBytes(bbs.UsersBytes()),
              E2e::EscapeBytes(Fixtures::RecordBytes(john) + Fixtures::RecordBytes(kBob)));
}

}  // namespace
