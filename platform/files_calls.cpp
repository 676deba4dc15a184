// The count and the watch. The watch's marks are atomics shared with the
// notice's thread; its hand-over (BeginWriteDuringCall against the call's
// end) is the store of one and the load of the other on each side, in
// sequential order: either the notice sees the call over and does not
// write, or the call's end sees the notice writing and waits for it.
#include "platform/files_calls.h"

#include <sched.h>
#include <atomic>
#include <cerrno>

#include "platform/clock.h"

namespace Platform {

namespace {

std::uint64_t counts[2];
std::uint64_t total = 0;
CallHook hook = nullptr;
int otherFileDepth = 0;

std::atomic<long long> callSince{0};
std::atomic<bool> noticeWriting{false};
std::atomic<CallEndHook> endHook{nullptr};

static_assert(std::atomic<long long>::is_always_lock_free, "the watch runs in signal handlers");
static_assert(std::atomic<bool>::is_always_lock_free, "the watch runs in signal handlers");

}  // namespace

void CountCall(CallKind kind) {
    ++total;
    ++counts[static_cast<int>(kind)];
    if (hook) hook(total, kind);
}

std::uint64_t CallsCounted(CallKind kind) { return counts[static_cast<int>(kind)]; }

void SetCallHook(CallHook h) {
    hook = h;
    // Numbering restarts at 1 for the new hook; counts by kind stay.
    total = 0;
}

CallWatch::CallWatch(CallKind kind) : startedMs_(0) {
    if (otherFileDepth == 0) {
        startedMs_ = MonotonicMs() | 1;
        callSince.store(startedMs_);
    }
    CountCall(kind);
}

// 0 means no call; a clock that reads 0 is taken as 1.
CallWatch::CallWatch() : startedMs_(MonotonicMs() | 1) { callSince.store(startedMs_); }

CallWatch::~CallWatch() {
    if (startedMs_ == 0) return;
    const int error = errno;
    callSince.store(0);
    // The notice's write is one write that never waits: this is short.
    while (noticeWriting.load()) sched_yield();
    if (const CallEndHook h = endHook.load()) h(startedMs_, MonotonicMs());
    errno = error;
}

long long CallInProgressSinceMs() { return callSince.load(); }

bool BeginWriteDuringCall(long long sinceMs) {
    noticeWriting.store(true);
    if (sinceMs != 0 && callSince.load() == sinceMs) return true;
    noticeWriting.store(false);
    return false;
}

void EndWriteDuringCall() { noticeWriting.store(false); }

OtherFileCalls::OtherFileCalls() { ++otherFileDepth; }
OtherFileCalls::~OtherFileCalls() { --otherFileDepth; }

void SetCallEndHook(CallEndHook h) { endHook.store(h); }

}  // namespace Platform
