// The locks of files_lock.h over fcntl. A lock that is free is taken at
// once; one that is held is waited for with F_OFD_SETLKW (F_SETLKW for
// process locks), in the same queue as the nodes that wait for it, bounded
// by the lock timer (files_lock_timer.h): a blocking wait has no time limit
// of its own, and the door must never hang on a node that holds a record
// for ever. A wait the timer interrupts is not granted, so it leaves no lock
// behind; any other interruption (a hang-up, a stop) only sends the wait
// back into the queue.
//
// Not on a FUSE file system (GlusterFS): there an interrupted wait is not
// taken out of the servers' queues. GlusterFS's client answers the
// interrupt at once, but its bricks keep the request and grant it when the
// holder lets go, to a door that has given up and knows nothing of it:
// every other program then waits for a lock nobody will let go, until the
// door closes the file, and on a volume of three replicas under load one
// such lock outlived the door and stopped every node for good. On FUSE the
// door therefore tries again and again without waiting in the queue, every
// few milliseconds until its bound: no lock is ever granted that it did not
// take.
#include "platform/files_lock.h"

#include <fcntl.h>
#include <sys/vfs.h>
#include <time.h>

#include <cerrno>
#include <optional>

#include "platform/files_calls.h"
#include "platform/files_lock_timer.h"

namespace Platform {

namespace {

// The pause before another try where the kernel refuses to wait
// (EDEADLK: process locks only, a cycle of waits it cannot tell from one).
constexpr int kRetryMs = 10;

// How often a wait with a give-up condition leaves the queue to ask it.
constexpr int kGiveUpAskMs = 100;

// The pause between tries where the wait cannot be in the queue (FUSE).
constexpr int kPollMs = 5;

constexpr long kFuseMagic = 0x65735546;  // statfs f_type of every FUSE mount

bool (*lockWaitGiveUp)() = nullptr;

#ifdef F_OFD_SETLK
bool ofdLocks = true;
#else
bool ofdLocks = false;
#endif
bool ofdRefused = false;  // the tests' kernel without them

struct flock Range(short type, std::uint64_t offset, std::uint64_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    return fl;
}

// One fcntl: the open-file-description lock, or on a kernel without them
// the process lock, which serves as well while the door holds one
// descriptor of the file at a time.
int SetLock(int fd, struct flock fl, bool wait) {
    // A wait in the lock's queue is said by its own notice: it is another
    // node holding the record, not the share that stopped answering.
    std::optional<CallWatch> call;
    if (wait)
        CountCall(CallKind::Descriptor);
    else
        call.emplace(CallKind::Descriptor);
#ifdef F_OFD_SETLK
    if (ofdLocks) {
        int result = -1;
        if (ofdRefused)
            errno = EINVAL;
        else
            result = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
        if (result == 0 || errno != EINVAL) return result;
        ofdLocks = false;
    }
#endif
    return fcntl(fd, wait ? F_SETLKW : F_SETLK, &fl);
}

bool IsUnsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }
bool IsHeldElsewhere(int error) { return error == EAGAIN || error == EACCES; }

std::int64_t NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void Pause(int ms) {
    timespec t{0, static_cast<long>(ms) * 1000000L};
    nanosleep(&t, nullptr);
}

// Whether a blocking wait on fd can be interrupted without leaving a
// request behind that a server grants later: not on FUSE.
bool QueueWaitIsSafe(int fd) {
    struct statfs fs {};
    CountCall(CallKind::Descriptor);
    return fstatfs(fd, &fs) != 0 || static_cast<long>(fs.f_type) != kFuseMagic;
}

// The wait by tries, from the first refusal on: the same bound, notice and
// give-up condition as the wait in the queue.
LockOutcome WaitByTries(int fd, const struct flock& fl, int waitMs, LockWaitNotice notice) {
    const std::int64_t start = NowMs();
    bool noticed = !(notice.say && notice.afterMs < waitMs);
    for (;;) {
        Pause(kPollMs);
        if (SetLock(fd, fl, false) == 0) return LockOutcome::Held;
        const int error = errno;
        if (IsUnsupported(error)) return LockOutcome::Unsupported;
        if (!IsHeldElsewhere(error) && error != EINTR) return LockOutcome::Busy;
        const std::int64_t now = NowMs();
        if (now - start >= waitMs) return LockOutcome::Busy;
        if (!noticed && now - start >= notice.afterMs) {
            noticed = true;
            notice.say();
        }
        if (lockWaitGiveUp != nullptr && now - start >= kGiveUpAskMs && lockWaitGiveUp())
            return LockOutcome::Busy;
    }
}

// The wait in the queue, from the first refusal on. The timer is aimed at
// the next moment that matters, the notice or the end, and stopped
// whenever the wait leaves fcntl, so that no tick falls into anything else.
LockOutcome WaitInQueue(int fd, const struct flock& fl, int waitMs, LockWaitNotice notice) {
    const std::int64_t start = NowMs();
    const std::int64_t until = start + waitMs;
    std::int64_t noticeAt = notice.say && notice.afterMs < waitMs ? start + notice.afterMs : -1;
    for (;;) {
        const std::int64_t now = NowMs();
        if (now >= until) return LockOutcome::Busy;
        if (noticeAt >= 0 && now >= noticeAt) {
            noticeAt = -1;
            notice.say();
            continue;
        }
        if (lockWaitGiveUp != nullptr && now - start >= kGiveUpAskMs && lockWaitGiveUp())
            return LockOutcome::Busy;
        std::int64_t next = noticeAt >= 0 ? noticeAt : until;
        if (lockWaitGiveUp != nullptr && next > now + kGiveUpAskMs) next = now + kGiveUpAskMs;
        LockTimerStart(static_cast<int>(next - now));
        const int result = SetLock(fd, fl, true);
        const int error = errno;
        LockTimerStop();
        if (result == 0) return LockOutcome::Held;
        if (error == EINTR) continue;  // the timer, a hang-up, a stop: the clock decides
        if (IsUnsupported(error)) return LockOutcome::Unsupported;
        if (error == EDEADLK) {
            Pause(kRetryMs);
            if (SetLock(fd, fl, false) == 0) return LockOutcome::Held;
            continue;
        }
        if (!IsHeldElsewhere(error)) return LockOutcome::Busy;
    }
}

}  // namespace

LockOutcome LockRange(int fd, std::uint64_t offset, std::uint64_t length, int waitMs,
                      LockWaitNotice notice) {
    const struct flock fl = Range(F_WRLCK, offset, length);
    if (SetLock(fd, fl, false) == 0) return LockOutcome::Held;
    const int error = errno;
    if (IsUnsupported(error)) return LockOutcome::Unsupported;
    if (!IsHeldElsewhere(error) && error != EINTR) return LockOutcome::Busy;
    if (!QueueWaitIsSafe(fd)) return WaitByTries(fd, fl, waitMs, notice);
    return WaitInQueue(fd, fl, waitMs, notice);
}

void LockWaitGiveUpWhen(bool (*giveUp)()) { lockWaitGiveUp = giveUp; }

void UnlockRange(int fd, std::uint64_t offset, std::uint64_t length) {
    SetLock(fd, Range(F_UNLCK, offset, length), false);
}

void RefuseOfdLocksForTests() { ofdRefused = true; }

}  // namespace Platform
