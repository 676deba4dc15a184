// Waiting for a record lock in the queue, with real second processes: a node
// program that holds the record (or several that queue for it and hand it on
// at once) in one process, the door's wait in another. The wait gets the
// lock the moment it is let go, ends at its bound when it is not, goes on
// through a hang-up, ends with the door at SIGTERM, and an ended wait
// leaves no lock behind: probed from a third descriptor while the waiting
// process is still alive. Each wait runs in a child of its own, since the
// fallback to process locks, once taken, holds for the rest of a process.
//
// KIVRA_LOCK_QUEUE_SECONDS=60 runs the table of doors beside node writers
// that long and prints its figures (BENCHMARKS.md).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "door/state/door_state.h"
#include "door/userfile/user_file.h"
#include "door/userfile/write_back.h"
#include "platform/files_lock.h"
#include "tests/support/fixtures.h"

namespace {

using Fixtures::BbsFolder;
using Fixtures::MakeUser;

constexpr off_t kRecord = 158;  // record 1, where every case meets

long long NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool SetLock(int fd, short type, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kRecord;
    fl.l_len = 158;
    return fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0;
}

// Whether any process or descriptor but the asker's holds a lock on the
// record, asked on a descriptor of the asker's own.
bool RecordLockedElsewhere(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kRecord;
    fl.l_len = 158;
    const bool asked = fcntl(fd, F_OFD_GETLK, &fl) == 0;
    close(fd);
    return !asked || fl.l_type != F_UNLCK;
}

// A node program that takes the record, says so, and lets it go after
// holdMs (or when killed).
pid_t HoldRecord(const std::string& path, int holdMs) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 || !SetLock(fd, F_WRLCK, true)) _exit(1);
        if (write(ready[1], "x", 1) != 1) _exit(1);
        SleepMs(holdMs);
        _exit(0);
    }
    close(ready[1]);
    char c;
    const bool held = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    return held ? pid : -1;
}

void EndProcess(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

volatile sig_atomic_t hangups = 0;
void OnHangup(int) { hangups = hangups + 1; }
void OnTerm(int) { _exit(143); }

// The door's handlers as they stand: a hang-up noted, SIGTERM the end, both
// without SA_RESTART.
void HandleAsTheDoorDoes() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnHangup;
    sigaction(SIGHUP, &sa, nullptr);
    sa.sa_handler = OnTerm;
    sigaction(SIGTERM, &sa, nullptr);
}

int notices = 0;
void CountNotice() { ++notices; }

struct WaitReport {
    int outcome = -1;
    long long ms = 0;
    int notices = 0;
    int hangups = 0;
};

struct WaitCase {
    const char* what;
    bool processLocks;  // the kernel refuses open-file-description locks
    int holdMs;         // the node lets go after this long
    int signal;         // sent to the waiting process after 100 ms (0: none)
    Platform::LockOutcome outcome;
    long long fromMs, toMs;  // the wait's length
    int notices;
    int exitCode;  // of the waiting process
};

const WaitCase kWaits[] = {
    {"let go after 300 ms: had at once", false, 300, 0, Platform::LockOutcome::Held, 250, 400, 1, 0},
    {"held past the bound: ends at 500 ms, said at 200", false, 3000, 0, Platform::LockOutcome::Busy, 500, 650, 1, 0},
    {"let go after 100 ms: had before the notice", false, 100, 0, Platform::LockOutcome::Held, 90, 190, 0, 0},
    {"a hang-up does not end the wait: had when let go", false, 300, SIGHUP, Platform::LockOutcome::Held, 250, 400, 1, 0},
    {"a hang-up, held past the bound: ends at the bound", false, 3000, SIGHUP, Platform::LockOutcome::Busy, 500, 650, 1, 0},
    {"SIGTERM ends the wait with the door at once", false, 3000, SIGTERM, Platform::LockOutcome::Busy, 0, 0, 0, 143},
    {"process locks, let go after 300 ms: had at once", true, 300, 0, Platform::LockOutcome::Held, 250, 400, 1, 0},
    {"process locks, held past the bound", true, 3000, 0, Platform::LockOutcome::Busy, 500, 650, 1, 0},
    {"process locks, a hang-up, held past the bound", true, 3000, SIGHUP, Platform::LockOutcome::Busy, 500, 650, 1, 0},
};

// The waiting process: the door's lock wait, bound 500 ms, said at 200 ms;
// reports, then stays alive until told to go, still holding what it got.
[[noreturn]] void Wait(const std::string& path, const WaitCase& c, int report, int go) {
    HandleAsTheDoorDoes();
    if (c.processLocks) Platform::RefuseOfdLocksForTests();
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    const long long start = NowMs();
    const Platform::LockOutcome got =
        Platform::LockRange(fd, kRecord, 158, 500, {200, CountNotice});
    WaitReport r{static_cast<int>(got), NowMs() - start, notices, hangups};
    if (write(report, &r, sizeof r) != sizeof r) _exit(2);
    char c2;
    if (read(go, &c2, 1) < 0) _exit(3);
    _exit(0);
}

TEST(LockQueue, AWaitIsHadWhenLetGoEndsAtItsBoundAndLeavesNoLock) {
    for (const WaitCase& c : kWaits) {
        SCOPED_TRACE(c.what);
        BbsFolder bbs({.users = {MakeUser({.name = "ANN"}), MakeUser({.name = "BOB"})}});
        const std::string before = bbs.UsersBytes();
        const pid_t node = HoldRecord(bbs.UsersPath(), c.holdMs);
        ASSERT_GT(node, 0);
        int report[2], go[2];
        ASSERT_EQ(pipe(report), 0);
        ASSERT_EQ(pipe(go), 0);
        const pid_t door = fork();
        ASSERT_GE(door, 0);
        if (door == 0) {
            close(report[0]);
            close(go[1]);
            Wait(bbs.UsersPath(), c, report[1], go[0]);
        }
        close(report[1]);
        close(go[0]);
        if (c.signal) {
            SleepMs(100);
            kill(door, c.signal);
        }
        WaitReport r;
        const bool reported = read(report[0], &r, sizeof r) == sizeof r;
        close(report[0]);
        if (c.exitCode != 0) {
            EXPECT_FALSE(reported) << "the wait went on after " << c.signal;
        } else {
            ASSERT_TRUE(reported);
            EXPECT_EQ(r.outcome, static_cast<int>(c.outcome));
            EXPECT_GE(r.ms, c.fromMs);
            EXPECT_LT(r.ms, c.toMs);
            EXPECT_EQ(r.notices, c.notices);
            EXPECT_EQ(r.hangups, c.signal == SIGHUP ? 1 : 0);
        }
        // The node lets go; while the waiting process lives on, the record
        // is locked by it only when its wait had the lock.
        EndProcess(node);
        const bool held = c.exitCode == 0 && c.outcome == Platform::LockOutcome::Held;
        if (c.exitCode == 0) {
            EXPECT_EQ(RecordLockedElsewhere(bbs.UsersPath()), held);
        }
        close(go[1]);
        int status = 0;
        ASSERT_EQ(waitpid(door, &status, 0), door);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        EXPECT_FALSE(RecordLockedElsewhere(bbs.UsersPath()));
        EXPECT_TRUE(bbs.UsersBytes() == before);
    }
}

// Doors beside node writers that queue for the same record and hand it on
// at once: at every moment one node holds it, and the others wait in the
// kernel's queue. A door that only tried again now and then would find it
// free never; one that queues is served in its turn.

struct QueueFigures {
    int writes = 0, refusals = 0, other = 0;
    std::vector<double> waitsMs;  // each write-back, from its call to its return
};

// A node writer: takes the record in the queue, counts a call in it over
// holdMs, lets go, and is back in the queue after a breath.
[[noreturn]] void NodeWriter(const std::string& path, int holdMs, long long until) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    while (NowMs() < until) {
        if (!SetLock(fd, F_WRLCK, true)) _exit(1);
        UserRecord r;
        if (pread(fd, &r, sizeof r, kRecord) != sizeof r) _exit(2);
        r.TimesCalled.Set(static_cast<std::uint16_t>(r.TimesCalled.Get() + 1));
        SleepMs(holdMs);
        if (pwrite(fd, &r, sizeof r, kRecord) != sizeof r) _exit(3);
        SetLock(fd, F_UNLCK, false);
        SleepMs(1);
    }
    _exit(0);
}

// A door: the record read, its Credit edited, written back, again and
// again; what each write-back came to goes down the pipe.
struct DoorTry {
    int outcome;
    double ms;
};

[[noreturn]] void DoorWriter(const BbsFolder& bbs, int door, int out, long long until) {
    Door = DoorState{};
    Door.LocalMode = true;
    Door.SystemPath = bbs.Dir() + "/";
    for (std::uint16_t i = 1; NowMs() < until; ++i) {
        UserRecord record{};
        std::int32_t n = 1;
        if (!ReadUser(record, n)) _exit(90);
        record.Credit.Set(static_cast<std::uint16_t>(door * 20000 + i));  // never another door's
        const auto from = std::chrono::steady_clock::now();
        const WriteBackResult result = WriteUser(record, n);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - from;
        DoorTry t{static_cast<int>(result.outcome), took.count()};
        if (write(out, &t, sizeof t) != sizeof t) _exit(91);
        SleepMs(5);
    }
    _exit(0);
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size())))];
}

QueueFigures RunDoorsBesideNodes(int doors, int nodes, int holdMs, int seconds) {
    BbsFolder bbs({.users = {MakeUser({.name = "ANN"}), MakeUser({.name = "BOB"}), MakeUser({.name = "CARL"})}});
    const long long until = NowMs() + seconds * 1000LL;
    int results[2];
    EXPECT_EQ(pipe(results), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < nodes; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(results[0]);
            close(results[1]);
            NodeWriter(bbs.UsersPath(), holdMs, until);
        }
        children.push_back(pid);
    }
    SleepMs(50);  // the nodes hold the record and queue before a door comes
    for (int i = 0; i < doors; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(results[0]);
            DoorWriter(bbs, i, results[1], until);
        }
        children.push_back(pid);
    }
    close(results[1]);
    QueueFigures f;
    DoorTry t;
    while (read(results[0], &t, sizeof t) == sizeof t) {
        f.waitsMs.push_back(t.ms);
        if (t.outcome == static_cast<int>(WriteBackOutcome::Written))
            ++f.writes;
        else if (t.outcome == static_cast<int>(WriteBackOutcome::Locked))
            ++f.refusals;
        else
            ++f.other;
    }
    close(results[0]);
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed: " << status;
    }
    // Nothing torn: the record is whole, BOB's, the other two untouched.
    const std::vector<UserRecord> users = bbs.Users();
    EXPECT_EQ(users.size(), 3u);
    if (users.size() == 3) {
        EXPECT_EQ(users[1].Name.View(), "BOB");
        EXPECT_TRUE(Fixtures::RecordBytes(users[0]) == Fixtures::RecordBytes(MakeUser({.name = "ANN"})));
        EXPECT_TRUE(Fixtures::RecordBytes(users[2]) == Fixtures::RecordBytes(MakeUser({.name = "CARL"})));
    }
    return f;
}

TEST(LockQueue, DoorsBesideNodeWritersThatHandTheRecordOnAreNeverRefused) {
    const char* asked = std::getenv("KIVRA_LOCK_QUEUE_SECONDS");
    const int seconds = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 3;
    const struct {
        const char* what;
        int doors, nodes, holdMs;
    } cases[] = {
        {"one door, two nodes holding 20 ms each", 1, 2, 20},
        {"two doors, three nodes holding 10 ms each", 2, 3, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QueueFigures f = RunDoorsBesideNodes(c.doors, c.nodes, c.holdMs, seconds);
        std::printf("%s, %d s: %d written, %d refused, %d other; wait p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                    c.what, seconds, f.writes, f.refusals, f.other, Percentile(f.waitsMs, 50),
                    Percentile(f.waitsMs, 99), Percentile(f.waitsMs, 100));
        EXPECT_GT(f.writes, 0);
        EXPECT_EQ(f.refusals, 0);
        EXPECT_EQ(f.other, 0);
    }
}

}  // namespace
