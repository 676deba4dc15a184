/*
 * Counts nested holds, so that only the outermost one blocks the four signals and only its release
 * unblocks them, then runs an end put off meanwhile.
 */
#include "platform/files_hold.h"

#include <csignal>
#include <initializer_list>

namespace Platform {

namespace {

int holds = 0;
void (*endAtRelease)() = nullptr;

sigset_t EndSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaddset(&set, s);
    return set;
}

}  // namespace

void HoldEndSignals() {
    if (holds++ > 0) return;
    const sigset_t set = EndSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void ReleaseEndSignals() {
    if (holds == 0 || --holds > 0) return;
    const sigset_t set = EndSignals();
    // A signal pending on this thread is acted on before this call returns, so ahead of a deferred
    // end.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    if (endAtRelease) {
        void (*end)() = endAtRelease;
        endAtRelease = nullptr;
        end();
    }
}

// While holds last, a later call replaces the end an earlier one left.
void EndAfterRelease(void (*end)()) {
    if (holds == 0)
        end();
    else
        endAtRelease = end;
}

}  // namespace Platform
