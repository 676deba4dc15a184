// The locks of files_lock.h over fcntl. A held lock is polled for rather
// than waited on with F_OFD_SETLKW: a blocking wait has no time limit, and
// the door must never hang on a node that holds a record for ever.
#include "platform/files_lock.h"

#include <fcntl.h>
#include <time.h>
#include <cerrno>

#include "platform/files_calls.h"

namespace Platform {

namespace {

constexpr int kPollMs = 10;
constexpr int kGiveUpEveryPolls = 10;

bool (*lockWaitGiveUp)() = nullptr;

#ifdef F_OFD_SETLK
bool ofdLocks = true;
#else
bool ofdLocks = false;
#endif
bool ofdRefused = false;  // the tests' kernel without them

#ifdef F_OFD_SETLK
int SetOfdLock(int fd, struct flock& fl) {
    if (ofdRefused) {
        errno = EINVAL;
        return -1;
    }
    return fcntl(fd, F_OFD_SETLK, &fl);
}
#endif

int SetLock(int fd, short type, std::uint64_t offset, std::uint64_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    CountCall(CallKind::Descriptor);
#ifdef F_OFD_SETLK
    if (ofdLocks) {
        if (SetOfdLock(fd, fl) == 0) return 0;
        // A kernel without open-file-description locks: process locks,
        // which serve as well while the door holds one descriptor at a time.
        if (errno != EINVAL) return -1;
        ofdLocks = false;
    }
#endif
    return fcntl(fd, F_SETLK, &fl);
}

std::int64_t NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void Pause(int ms) {
    timespec t{0, static_cast<long>(ms) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

}  // namespace

LockOutcome LockRange(int fd, std::uint64_t offset, std::uint64_t length, int waitMs) {
    const std::int64_t until = NowMs() + waitMs;
    for (int polls = 1;; ++polls) {
        if (SetLock(fd, F_WRLCK, offset, length) == 0) return LockOutcome::Held;
        const int error = errno;
        if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS)
            return LockOutcome::Unsupported;
        if (error != EAGAIN && error != EACCES && error != EINTR) return LockOutcome::Busy;
        if (NowMs() >= until) return LockOutcome::Busy;
        if (lockWaitGiveUp != nullptr && polls % kGiveUpEveryPolls == 0 && lockWaitGiveUp())
            return LockOutcome::Busy;
        Pause(kPollMs);
    }
}

void LockWaitGiveUpWhen(bool (*giveUp)()) { lockWaitGiveUp = giveUp; }

void UnlockRange(int fd, std::uint64_t offset, std::uint64_t length) {
    SetLock(fd, F_UNLCK, offset, length);
}

void RefuseOfdLocksForTests() { ofdRefused = true; }

}  // namespace Platform
