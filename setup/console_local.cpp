// The local terminal behind setup's console: the platform layer's raw-mode
// console, its key decoding to PC codes and its sleep. Kept apart from
// console.cpp so that the tests, which install their own console, never
// need the terminal code.
#include <string_view>

#include "platform/process.h"
#include "platform/terminal.h"
#include "platform/wait.h"
#include "setup/console.h"

namespace Setup {

namespace {

// How long one wait may block before the loop looks at the hang-up flag
// again; a pending lone ESC shortens it.
constexpr int kWaitSliceMs = 500;

// Exit code when the keyboard goes away before the six answers are in: the
// answers given so far are written, the rest never came.
constexpr int kInputGoneExit = 1;

// Whatever is on its way to the screen goes out before setup waits, so the
// question stands before its answer is read.
int LocalKey() {
    Platform::LocalFlush();
    for (;;) {
        if (Platform::LocalKeyWaiting()) return Platform::LocalReadKey();
        if (Platform::HangupReceived() || Platform::LocalInputFd() < 0)
            Platform::ExitProgram(kInputGoneExit);
        int pending = Platform::LocalPendingTimeoutMs();
        Platform::WaitForInput(pending >= 0 && pending < kWaitSliceMs ? pending : kWaitSliceMs,
                               false);
    }
}

void LocalSleep(int ms) {
    Platform::LocalFlush();
    Platform::SleepMs(ms);
}

// setup draws on the terminal's second screen, which keeps the first (the
// shell's lines, the cursor, the colours) as it was, and gives the first
// back at every end: no question or "Overwrite" is left behind.
constexpr std::string_view kSecondScreen = "\x1b[?1049h";
constexpr std::string_view kFirstScreen = "\x1b[?1049l";
bool onSecondScreen = false;

bool LeaveSecondScreen() {
    if (!onSecondScreen) return false;
    onSecondScreen = false;
    Platform::LocalWrite(kFirstScreen);
    Platform::LocalFlush();
    // The cursor is back where it stood when setup started.
    Platform::SetReportMidLine(false);
    return true;
}

void LeaveSecondScreenAtEnd() { LeaveSecondScreen(); }

}  // namespace

void UseLocalConsole() {
    Platform::LocalConsoleInit(true);
    SetConsole(
        {Platform::LocalWrite, LocalKey, LocalSleep, Platform::LocalScreenSize, LeaveSecondScreen});
    if (Platform::LocalOutputIsTerminal()) {
        Platform::LocalWrite(kSecondScreen);
        onSecondScreen = true;
        // Registered after the console's restore, so it runs first: the
        // colour reset and the terminal settings come after the switch.
        Platform::AddCleanupHook(LeaveSecondScreenAtEnd);
    }
}

}  // namespace Setup
