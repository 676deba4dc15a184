// Byte-range write locks on an open file, the way programs beside each
// other on one BBS keep a record whole: POSIX advisory locks taken through
// fcntl, open-file-description locks where the kernel has them (they belong
// to the descriptor, not the process, so closing any other descriptor of the
// same file never drops them), process locks otherwise. Because they are
// POSIX byte-range locks, nodes on other machines sharing the folder over
// NFSv4 or SMB see them where the server carries them.
#pragma once

#include <cstdint>

namespace Platform {

enum class LockOutcome {
    Held,         // the range is ours until UnlockRange or the close
    Busy,         // another program held it for the whole wait
    Unsupported,  // the file system keeps no locks: nobody can hold one
};

// Told once, on the waiting side and never in signal context, when a wait
// has lasted afterMs and goes on: so that the sysop hears why the door is
// still. say may write to the screens; the wait then goes on.
struct LockWaitNotice {
    int afterMs = 0;
    void (*say)() = nullptr;
};

// A write lock on length bytes from offset (length 0: to the end of the
// file however far it grows). A range another program holds is waited for
// in the lock's own queue, beside the node programs that wait there, so it
// is had the moment they hand it on (on FUSE, whose servers keep a wait
// that was given up, by tries every few milliseconds); the wait ends after waitMs at the
// latest, and a wait that ends without the lock leaves none behind. A
// hang-up (SIGHUP) during the wait does not end it; a signal that ends the
// door ends it with the door.
LockOutcome LockRange(int fd, std::uint64_t offset, std::uint64_t length, int waitMs,
                      LockWaitNotice notice = {});
void UnlockRange(int fd, std::uint64_t offset, std::uint64_t length);

// While set, a wait for a held range also ends, as Busy, once giveUp
// answers true (asked every tenth of a second): a wait that may run long
// must not outlast the caller it waits for. nullptr for none.
void LockWaitGiveUpWhen(bool (*giveUp)());

// For the tests: every open-file-description lock from now on fails with
// EINVAL, as on a kernel without them, so that the fallback to process
// locks is what locks. Nothing in the door calls it.
void RefuseOfdLocksForTests();

}  // namespace Platform
