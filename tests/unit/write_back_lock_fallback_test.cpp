// The write-back on a kernel without open-file-description locks, where the
// lock layer falls back to process locks: it still writes, and it still
// keeps out of a record another program holds, waiting and then giving up
// with nothing written. Each case runs in a child process, since the
// fallback, once taken, holds for the rest of the process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "door/state/door_state.h"
#include "door/userfile/user_file.h"
#include "door/userfile/write_back.h"
#include "platform/files_lock.h"
#include "tests/support/fixtures.h"

namespace {

using Fixtures::BbsFolder;
using Fixtures::MakeUser;

const UserRecord kAnn = MakeUser({.name = "ANN", .location = "OSLO", .security = 10, .textFill = 0x5A});
const UserRecord kBob = MakeUser({.name = "BOB", .location = "BERGEN", .security = 10, .textFill = 0xA5});

void Edit(UserRecord& r) { r.Location.Assign("EDITED"); }

// The child: the door's state, record 0 read and edited, the write-back made
// with every open-file-description lock refused; exits with the outcome.
[[noreturn]] void WriteBackWithoutOfdLocks(const BbsFolder& bbs) {
    Door = DoorState{};
    Door.LocalMode = true;
    Door.SystemPath = bbs.Dir() + "/";
    Platform::RefuseOfdLocksForTests();
    UserRecord record{};
    std::int32_t n = 0;
    if (!ReadUser(record, n)) _exit(90);
    Edit(record);
    _exit(static_cast<int>(WriteUser(record, n).outcome));
}

TEST(WriteBackLockFallback, ProcessLocksStillWriteAndStillKeepOut) {
    const struct {
        const char* what;
        bool held;
        WriteBackOutcome outcome;
    } cases[] = {
        {"nobody holds the record: written", false, WriteBackOutcome::Written},
        {"another program holds the record: refused, nothing written", true, WriteBackOutcome::Locked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BbsFolder bbs({.users = {kAnn, kBob}});
        const std::string before = bbs.UsersBytes();
        // The other program on such a kernel holds a process lock, dropped
        // when this process closes any descriptor of the file: nothing here
        // opens Users.Bbs again until the child is done.
        const int other = open(bbs.UsersPath().c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(other, 0);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_len = 158;
        if (c.held) {
            ASSERT_EQ(fcntl(other, F_SETLK, &fl), 0);
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) WriteBackWithoutOfdLocks(bbs);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(other);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(c.outcome));
        UserRecord edited = kAnn;
        Edit(edited);
        const std::string want =
            c.outcome == WriteBackOutcome::Written ? Fixtures::RecordBytes(edited) + before.substr(158) : before;
        EXPECT_TRUE(bbs.UsersBytes() == want) << "Users.Bbs is not as it must be";
    }
}

}  // namespace
