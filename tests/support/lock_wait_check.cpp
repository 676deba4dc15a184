// The door's bounded lock wait on a shared file, driven by a script across
// machines (scripts/test-cluster): one process holds a record's lock, one
// waits for it through the door's own wait (Platform::LockRange), bounded
// by its timer, and one tries it once. Each says what it got and when, one
// line on standard output, so that the script can judge that the wait came
// back within its bound on the share and left no lock behind.
//
//   kivra_lock_wait_check hold PATH MS      the record's lock held MS ms
//   kivra_lock_wait_check wait PATH MS KEEP the door's wait of MS ms, then
//                                           the file kept open KEEP ms
//   kivra_lock_wait_check try PATH          one try, no wait
//   kivra_lock_wait_check write PATH        record 0 written and synced
//                                           under its lock, waited for in
//                                           the queue as a node does
// Exit status 0 where the program did what it says, 1 where not (a lock
// that could not be had, a file that could not be opened), 2 for bad words.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files_lock.h"

namespace {

constexpr int kRecord = 158;

long long NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void SleepMs(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

bool TryLock(int fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_len = kRecord;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string what = argv[1];
    const int fd = open(argv[2], O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::printf("open failed: %s\n", std::strerror(errno));
        return 1;
    }
    if (what == "hold" && argc == 4) {
        if (!TryLock(fd)) {
            std::printf("hold refused: %s\n", std::strerror(errno));
            return 1;
        }
        std::printf("held\n");
        std::fflush(stdout);
        SleepMs(std::atol(argv[3]));
        close(fd);
        std::printf("let go\n");
        return 0;
    }
    if (what == "wait" && argc == 5) {
        const long long start = NowMs();
        const Platform::LockOutcome got = Platform::LockRange(fd, 0, kRecord, std::atoi(argv[3]));
        std::printf("%s after %lld ms\n", got == Platform::LockOutcome::Held ? "held" : "busy",
                    NowMs() - start);
        std::fflush(stdout);
        SleepMs(std::atol(argv[4]));
        close(fd);
        return 0;
    }
    if (what == "try" && argc == 3) {
        const long long start = NowMs();
        const bool got = TryLock(fd);
        std::printf("%s after %lld ms%s%s\n", got ? "held" : "refused", NowMs() - start,
                    got ? "" : ": ", got ? "" : std::strerror(errno));
        close(fd);
        return got ? 0 : 1;
    }
    if (what == "write" && argc == 3) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_len = kRecord;
        char record[kRecord] = {};
        bool ok = fcntl(fd, F_OFD_SETLKW, &fl) == 0;
        ok = ok && pwrite(fd, record, sizeof record, 0) == static_cast<ssize_t>(sizeof record) &&
             fsync(fd) == 0;
        fl.l_type = F_UNLCK;
        fcntl(fd, F_OFD_SETLK, &fl);
        return close(fd) == 0 && ok ? 0 : 1;
    }
    return 2;
}
