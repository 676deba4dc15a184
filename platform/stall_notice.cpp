// The stall notice's thread and the door's side of it. The thread wakes
// four times a second, which is all the precision a notice after two
// seconds needs; it is woken at once to stop. Its one lock is between it
// and StallNoticeStop; the door's thread never takes it in a call.
#include "platform/stall_notice.h"

#include <pthread.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include "platform/clock.h"
#include "platform/files_calls.h"
#include "platform/files_hold.h"
#include "platform/line.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace Platform {

namespace {

constexpr std::chrono::milliseconds kTick{250};

struct Notice {
    int afterMs = 2000;
    StallTexts texts;
    void (*hangupEnd)() = nullptr;
    pthread_t thread{};
    bool running = false;
    bool started = false;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;  // under mutex
    // Which sides show the notice now: set by the thread, taken back by
    // the door's thread after the call.
    std::atomic<bool> localShown{false}, lineShown{false};
    // A signal handler ends the door: its own calls (the journal's end
    // line) may have interrupted the door's thread in the middle of its
    // output, which the notice must then never touch.
    std::atomic<bool> abandoned{false};
};

Notice notice;

// One look: a call held up long enough is said on each side that does not
// show it yet. A side whose write did not go out is tried at the next look.
void Look() {
    const long long since = CallInProgressSinceMs();
    if (since == 0 || MonotonicMs() - since < notice.afterMs) return;
    if (notice.localShown.load() && notice.lineShown.load()) return;
    if (!BeginWriteDuringCall(since)) return;
    // Asked after the claim: a handler that abandons the notice either is
    // seen here, or came after a write had begun during a call of the
    // door's own thread, which was then not in its output.
    if (notice.abandoned.load()) {
        EndWriteDuringCall();
        return;
    }
    if (!notice.localShown.load()) notice.localShown.store(LocalWriteNow(notice.texts.localShow));
    if (!notice.lineShown.load()) notice.lineShown.store(LineWriteNow(notice.texts.lineShow));
    EndWriteDuringCall();
}

void* Run(void*) {
    std::unique_lock<std::mutex> lock(notice.mutex);
    while (!notice.stopping) {
        notice.wake.wait_for(lock, kTick);
        if (!notice.stopping) Look();
    }
    return nullptr;
}

// The notice taken off where it shows, through each side's ordinary output.
void TakeOff() {
    if (notice.localShown.load() && notice.localShown.exchange(false)) {
        LocalWrite(notice.texts.localClear);
        LocalFlush();
    }
    if (notice.lineShown.load() && notice.lineShown.exchange(false)) {
        LineWrite(notice.texts.lineClear);
        LineFlush();
    }
}

bool HangupDuringCall() {
    if (HangupReceived()) return true;
    // Held by a step of a write-back, the hang-up has not reached its
    // handler yet.
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGHUP) == 1;
}

// On the door's thread, after every watched call.
void AfterCall(long long startedMs, long long endedMs) {
    TakeOff();
    if (endedMs - startedMs >= notice.afterMs && notice.hangupEnd && HangupDuringCall())
        EndAfterRelease(notice.hangupEnd);
}

void StopAtEnd() { StallNoticeStop(); }

}  // namespace

void StallNoticeStart(int afterMs, const StallTexts& texts, void (*hangupEnd)()) {
    if (notice.started) return;
    notice.started = true;
    notice.afterMs = afterMs;
    notice.texts = texts;
    notice.hangupEnd = hangupEnd;
    // Every signal blocked in the new thread, which inherits the mask: the
    // door's handlers run on the door's thread alone, as they were written
    // for.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    notice.running = pthread_create(&notice.thread, nullptr, Run, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!notice.running) return;
    SetCallEndHook(AfterCall);
    AddCleanupHook(StopAtEnd);
}

void StallNoticeStop() {
    if (!notice.running) return;
    {
        std::lock_guard<std::mutex> lock(notice.mutex);
        notice.stopping = true;
    }
    notice.wake.notify_one();
    pthread_join(notice.thread, nullptr);
    notice.running = false;
    SetCallEndHook(nullptr);
    TakeOff();
}

void StallNoticeAbandon() {
    notice.abandoned.store(true);
    SetCallEndHook(nullptr);
}

}  // namespace Platform
