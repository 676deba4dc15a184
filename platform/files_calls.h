// A count of the system calls the file layer makes, by kind, and a watch on
// the call in progress. On a share every call is a round trip to the
// server: the count per command is a figure worth keeping small, and a call
// that does not come back is a share that stopped answering, which another
// thread (platform/stall_notice.h) says on the screens while this one is
// held in the kernel. The tests can ask for a hook at every call, to deliver
// a signal or a fault at exactly the k-th call of a write-back. Nothing but
// the tests sets that hook.
#pragma once

#include <cstdint>

namespace Platform {

enum class CallKind {
    PathLookup,  // a call that resolves a path: open, stat, access, a folder read
    Descriptor,  // a call on an open descriptor: read, write, fstat, fcntl, close
};

// Counts one call of the file layer; runs the hook, when one is set, first.
void CountCall(CallKind kind);
std::uint64_t CallsCounted(CallKind kind);

// One call of the file layer, from just before the system call to just
// after it: counted, and marked as in progress for the stall notice. Cheap:
// two atomic stores and a clock read. Calls on the host's Config.Ra and
// ExitInfo.Bbs are counted, not watched (OtherFileCalls): the notice names
// Users.Bbs, whose folder Config.Ra is still to tell.
class CallWatch {
public:
    explicit CallWatch(CallKind kind);
    // Watched, not counted: the journal's calls, which are not Users.Bbs's.
    CallWatch();
    // errno stays as the call left it.
    ~CallWatch();
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;
    CallWatch(CallWatch&&) = delete;
    CallWatch& operator=(CallWatch&&) = delete;

private:
    long long startedMs_;  // 0 for a call not watched
};

// While one stands, the file layer's calls are on a file the notice does
// not speak for: counted, not watched. A report, the macro file and the
// info file stay watched: they lie on the share with Users.Bbs as a rule,
// and a held call on them holds the door just the same. On the door's
// thread; the journal's calls stay watched inside one.
class OtherFileCalls {
public:
    OtherFileCalls();
    ~OtherFileCalls();
    OtherFileCalls(const OtherFileCalls&) = delete;
    OtherFileCalls& operator=(const OtherFileCalls&) = delete;
    OtherFileCalls(OtherFileCalls&&) = delete;
    OtherFileCalls& operator=(OtherFileCalls&&) = delete;
};

// The notice's side, from its own thread. Since when a call has been in
// progress (monotonic ms), 0 when none is.
long long CallInProgressSinceMs();
// Claims the screens for a write while the call that began at sinceMs is
// still in progress: true when it is, and then that call's end waits for
// EndWriteDuringCall, so nothing the calling thread writes after the call
// can come between the bytes of the notice. False when that call is over.
bool BeginWriteDuringCall(long long sinceMs);
void EndWriteDuringCall();

// Told, on the calling thread, after every watched call, when it began and
// when it ended. Set by the stall notice; nullptr for none.
using CallEndHook = void (*)(long long startedMs, long long endedMs);
void SetCallEndHook(CallEndHook hook);

// The tests' hook: told the running number of every call (both kinds), from
// 1 on, before the call is made.
using CallHook = void (*)(std::uint64_t callNumber, CallKind kind);
void SetCallHook(CallHook hook);

}  // namespace Platform
