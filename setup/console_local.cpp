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

}  // namespace

void UseLocalConsole() {
    Platform::LocalConsoleInit(true);
    SetConsole({Platform::LocalWrite, LocalKey, LocalSleep, Platform::LocalScreenSize});
}

}  // namespace Setup
