#include "platform/files_lock_timer.h"

#include <sys/time.h>

#include <csignal>

namespace Platform {

namespace {

constexpr int kRepeatMs = 10;

bool installed = false;

// Nothing to do but be there: the wait it interrupts looks at the clock.
void OnTimer(int) {}

void InstallOnce() {
    if (installed) return;
    installed = true;
    struct sigaction sa {};
    sa.sa_handler = OnTimer;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the wait must come back with EINTR
    sigaction(SIGALRM, &sa, nullptr);
}

timeval Ms(int ms) { return {ms / 1000, static_cast<suseconds_t>(ms % 1000) * 1000}; }

}  // namespace

void LockTimerStart(int ms) {
    InstallOnce();
    itimerval t{};
    t.it_value = Ms(ms < 1 ? 1 : ms);
    t.it_interval = Ms(kRepeatMs);
    setitimer(ITIMER_REAL, &t, nullptr);
}

void LockTimerStop() {
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
}

}  // namespace Platform
