// A write of Users.Bbs that comes up short, at every system call of one
// write-back: the file layer's call hook lowers the process's file-size
// limit just before call k, for k = 1, 2, ... until the write-back ends
// before k, so that whichever call is the write, it writes only the bytes
// below the limit, as on a disk that fills at that moment. Each run is a
// child process. Whatever k, Users.Bbs afterwards holds the whole edit or
// is byte for byte as before: an in-place write that came up short is put
// back, an append that came up short is cut back (a node's half-written
// record it landed over restored), and the door ends with run-time error
// 101. A limit lowered before the write-back looks is a refusal that
// writes nothing.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "door/state/door_state.h"
#include "door/userfile/kept_user.h"
#include "door/userfile/user_file.h"
#include "door/userfile/write_back.h"
#include "platform/files_calls.h"
#include "tests/support/fixtures.h"

namespace {

using Fixtures::BbsFolder;
using Fixtures::MakeUser;

const UserRecord kAnn = MakeUser({.name = "ANN", .location = "OSLO", .security = 10, .textFill = 0x5A});
const UserRecord kBob = MakeUser({.name = "BOB", .location = "BERGEN", .security = 10, .textFill = 0xA5});

std::uint64_t limitAt = 0;
rlim_t limitBytes = 0;

void LowerTheLimitAtCall(std::uint64_t call, Platform::CallKind) {
    if (call != limitAt) return;
    const rlimit limit{limitBytes, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
}

struct ShortWrite {
    const char* what;
    bool append;
    std::size_t strayTail;  // bytes of a node's half-written record at the end
    rlim_t limit;           // where the write is cut
};

const ShortWrite kShortWrites[] = {
    // Name (at offset 0) and Credit changed: one write from byte 0 to
    // Credit's end, cut after 20 bytes.
    {"an edit of record 0 in place", false, 0, 20},
    {"a new user appended after two records", true, 0, 2 * 158 + 50},
    {"a new user appended over a node's half-written record", true, 30, 2 * 158 + 50},
};

UserRecord Renamed() {
    UserRecord r = kAnn;
    r.Name.Assign("RENAMED");
    r.Credit.Set(4242);
    return r;
}

UserRecord Newbie() {
    UserRecord r = NewUserTemplate();
    r.Name.Assign("NEWBIE");
    return r;
}

// The child: the record read or the new user made, the edit, then the
// write-back with the hook set; exits with its outcome.
[[noreturn]] void RunWriteBack(const BbsFolder& bbs, const ShortWrite& w) {
    signal(SIGXFSZ, SIG_IGN);  // as the door has it: the limit is a short write
    Door = DoorState{};
    Door.LocalMode = true;
    Door.SystemPath = bbs.Dir() + "/";
    UserRecord record{};
    std::int32_t n = 0;
    if (w.append) {
        n = UserFileRecords();
        KeepNewUser(NewUserTemplate(), n);
        record = Newbie();
    } else {
        if (!ReadUser(record, n)) _exit(90);
        record.Name.Assign("RENAMED");
        record.Credit.Set(4242);
    }
    limitBytes = w.limit;
    Platform::SetCallHook(LowerTheLimitAtCall);
    const WriteBackResult result = WriteUser(record, n);
    Platform::SetCallHook(nullptr);
    _exit(static_cast<int>(result.outcome));
}

TEST(WriteBackShortWrite, AShortWriteAtAnyCallLeavesTheFileWholeOrAsItWas) {
    for (const ShortWrite& w : kShortWrites) {
        SCOPED_TRACE(w.what);
        int cutShort = 0;
        for (limitAt = 1;; ++limitAt) {
            SCOPED_TRACE("the limit lowered at call " + std::to_string(limitAt));
            BbsFolder bbs({.users = {kAnn, kBob}});
            if (w.strayTail > 0)
                Fixtures::WriteFileBytes(bbs.UsersPath(), bbs.UsersBytes() +
                                                              Fixtures::RecordBytes(kBob).substr(0, w.strayTail));
            const std::string before = bbs.UsersBytes();
            const std::string landed =
                w.append ? before.substr(0, 2 * 158) + Fixtures::RecordBytes(Newbie())
                         : Fixtures::RecordBytes(Renamed()) + before.substr(158);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) RunWriteBack(bbs, w);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            const int code = WEXITSTATUS(status);
            const std::string after = bbs.UsersBytes();
            const WriteBackOutcome wrote = w.append ? WriteBackOutcome::Appended : WriteBackOutcome::Written;
            if (code == 101) {
                ++cutShort;
                EXPECT_TRUE(after == before) << "Users.Bbs holds " << (after).size() << " bytes"
                    << "a short write left part of the edit";
            } else if (code == static_cast<int>(WriteBackOutcome::TooLarge)) {
                EXPECT_TRUE(after == before) << "Users.Bbs holds " << (after).size() << " bytes";
            } else {
                // The write-back ended before call k: the hook never fired.
                EXPECT_EQ(code, static_cast<int>(wrote));
                EXPECT_TRUE(after == landed) << "Users.Bbs holds " << (after).size() << " bytes";
                break;
            }
            ASSERT_LT(limitAt, 200u) << "the write-back never ends";
        }
        EXPECT_GT(cutShort, 0) << "no call was the write";
    }
}

// A record that another program cut short (a node that died half-way
// through a pack, a copy cut off) holds no whole user: the door's edit of
// it is not written into the bytes that are there, as if the rest followed.
TEST(WriteBackShortWrite, ARecordCutShortByAnotherProgramIsNotWrittenInto) {
    for (std::size_t kept : {std::size_t{100}, std::size_t{36}, std::size_t{157}}) {
        SCOPED_TRACE(std::to_string(kept) + " bytes of the record left");
        BbsFolder bbs({.users = {kAnn, kBob}});
        Door = DoorState{};
        Door.LocalMode = true;
        Door.SystemPath = bbs.Dir() + "/";
        UserRecord record{};
        std::int32_t n = 1;
        ASSERT_TRUE(ReadUser(record, n));
        ASSERT_EQ(truncate(bbs.UsersPath().c_str(), static_cast<off_t>(158 + kept)), 0);
        const std::string cut = bbs.UsersBytes();
        record.Location.Assign("EDITED");
        record.Credit.Set(77);
        EXPECT_EQ(WriteUser(record, n).outcome, WriteBackOutcome::Gone);
        EXPECT_TRUE(bbs.UsersBytes() == cut) << "Users.Bbs holds " << (bbs.UsersBytes()).size() << " bytes";
    }
}

}  // namespace
