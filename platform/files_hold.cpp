/*
 * A nesting count lets only the outermost hold and release change the signal mask.
 */
#include "platform/files_hold.h"

#include <csignal>
#include <initializer_list>

namespace Platform {

namespace {

int holds = 0;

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
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

void ReleaseEndSignals() {
    // An unmatched release does nothing; from 2, holds drops to 1 and the signals stay blocked.
    if (holds == 0 || --holds > 0) return;
    const sigset_t set = EndSignals();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace Platform
