// A termination signal at every system call of one write-back and of one
// append, in a child process that runs the write-back: the file layer's
// call hook raises the signal just before call k, for k = 1, 2, ... until
// the write-back ends before k. Whatever k, Users.Bbs holds all of the edit
// or none of it, and the journal says which: a change line for an edit that
// landed, none for one that did not. SIGKILL, which cannot be held, leaves
// the record whole too; only the journal may then lack the last line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include "door/state/door_state.h"
#include "door/state/journal.h"
#include "door/userfile/kept_user.h"
#include "door/userfile/user_file.h"
#include "door/userfile/write_back.h"
#include "platform/files_calls.h"
#include "tests/support/fixtures.h"

namespace {

using Fixtures::BbsFolder;
using Fixtures::MakeUser;

std::uint64_t signalAt = 0;
int signalToRaise = SIGTERM;

void RaiseAtCall(std::uint64_t call, Platform::CallKind) {
    if (call == signalAt) raise(signalToRaise);
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Edit {
    const char* what;
    bool append;
    const char* journalLine;  // what the journal holds when the edit landed
};

const Edit kEdits[] = {
    {"an edit of three fields in place", false, "Credit 0 -> 4242"},
    {"a new user appended", true, "\"NEWBIE\": new user"},
};

// The child: the door's state for a caller, the record read or the new
// user made, the edit, then the write-back with the hook set.
[[noreturn]] void RunWriteBack(const BbsFolder& bbs, const Edit& edit, const std::string& journal) {
    setenv("KIVRA_JOURNAL", journal.c_str(), 1);
    signal(SIGTERM, SIG_DFL);
    Door = DoorState{};
    Door.LocalMode = true;
    Door.SystemPath = bbs.Dir() + "/";
    JournalStart();
    UserRecord record{};
    std::int32_t n = 0;
    if (edit.append) {
        n = UserFileRecords();
        record = NewUserTemplate();
        KeepNewUser(record, n);
        record.Name.Assign("NEWBIE");
    } else {
        if (!ReadUser(record, n)) _exit(90);
        record.Name.Assign("RENAMED");
        record.Password.Assign("SECRET");
        record.Credit.Set(4242);
    }
    Platform::SetCallHook(RaiseAtCall);
    const WriteBackResult result = WriteUser(record, n);
    Platform::SetCallHook(nullptr);
    const bool wrote = result.outcome == WriteBackOutcome::Written ||
                       result.outcome == WriteBackOutcome::Appended;
    _exit(wrote ? 0 : 91);
}

// What Users.Bbs must hold after the edit landed.
std::string Landed(const std::string& before, const Edit& edit) {
    if (edit.append) {
        UserRecord r = NewUserTemplate();
        r.Name.Assign("NEWBIE");
        return before + Fixtures::RecordBytes(r);
    }
    UserRecord r = MakeUser({.name = "ANN", .location = "OSLO", .password = "PW", .security = 10,
                             .textFill = 0x5A});
    r.Name.Assign("RENAMED");
    r.Password.Assign("SECRET");
    r.Credit.Set(4242);
    return Fixtures::RecordBytes(r) + before.substr(158);
}

void SignalAtEveryCall(int sig) {
    signalToRaise = sig;
    for (const Edit& edit : kEdits) {
        SCOPED_TRACE(edit.what);
        int landed = 0, notLanded = 0;
        for (signalAt = 1;; ++signalAt) {
            SCOPED_TRACE("signal at call " + std::to_string(signalAt));
            BbsFolder bbs({.users = {MakeUser({.name = "ANN", .location = "OSLO", .password = "PW",
                                               .security = 10, .textFill = 0x5A}),
                                     MakeUser({.name = "BOB", .security = 10})}});
            const std::string before = bbs.UsersBytes();
            const std::string journal = bbs.Path("kivra.journal");
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) RunWriteBack(bbs, edit, journal);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            const std::string after = bbs.UsersBytes();
            const std::string lines = FileText(journal);
            const bool inFile = after == Landed(before, edit);
            EXPECT_TRUE(inFile || after == before) << "Users.Bbs holds part of the edit";
            if (WIFEXITED(status)) {
                // The write-back ended before call k: the hook never fired.
                EXPECT_EQ(WEXITSTATUS(status), 0);
                EXPECT_TRUE(inFile);
                EXPECT_NE(lines.find(edit.journalLine), std::string::npos) << lines;
                break;
            }
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), sig);
            // A journal line is never written for an edit that did not land;
            // after a signal that can be held, one that landed has its line.
            if (!inFile) {
                EXPECT_EQ(lines.find(edit.journalLine), std::string::npos) << lines;
            } else if (sig != SIGKILL) {
                EXPECT_NE(lines.find(edit.journalLine), std::string::npos) << lines;
            }
            EXPECT_EQ(lines.find("SECRET"), std::string::npos) << "a password in the journal";
            (inFile ? landed : notLanded) += 1;
            ASSERT_LT(signalAt, 200u) << "the write-back never ends";
        }
        // Signals before the lock end the door with nothing written; from the
        // lock on they are held until the step is whole and journalled.
        EXPECT_GT(notLanded, 0);
        if (sig != SIGKILL) {
            EXPECT_GT(landed, 0);
        }
    }
}

TEST(WriteBackSignals, TermAtEveryCallLeavesAllOrNothingJournalled) { SignalAtEveryCall(SIGTERM); }
TEST(WriteBackSignals, KillAtEveryCallLeavesTheRecordWhole) { SignalAtEveryCall(SIGKILL); }

}  // namespace
