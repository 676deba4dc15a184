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

// A write lock on length bytes from offset (length 0: to the end of the
// file however far it grows). A range another program holds is tried again
// until waitMs have passed; the wait is never longer.
LockOutcome LockRange(int fd, std::uint64_t offset, std::uint64_t length, int waitMs);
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
