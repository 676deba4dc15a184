// A record a node holds at the idle end is waited for, not dropped: the
// write-back is tried every half second for up to half a minute, and a key
// in that time gives the caller his door back; a hang-up in that time is a
// lost carrier, seen within a fraction of a second. The end says whether the
// record was written: exit status 0 when it was (or there was nothing to
// write), 7 with a journal line when the edit could not be written.
#include "door/control/idle_end.h"

#include <algorithm>
#include <string>

#include "door/console/idle.h"
#include "door/console/input.h"
#include "door/console/remote.h"
#include "door/state/door_state.h"
#include "door/state/fatal.h"
#include "door/userfile/write_back.h"
#include "platform/clock.h"
#include "platform/files_lock.h"
#include "platform/process.h"
#include "platform/wait.h"

namespace {

constexpr long long kLockedWaitMs = 30000;
constexpr int kRetryMs = 500;

constexpr const char* kWaitingMessage =
    "Users.Bbs is locked: the door writes this user before it ends.";

std::string NotWrittenReason(WriteBackOutcome outcome) {
    switch (outcome) {
        case WriteBackOutcome::Locked: return "Users.Bbs stayed locked for 30 seconds";
        case WriteBackOutcome::Gone: return "the user has left his place in Users.Bbs";
        case WriteBackOutcome::TooLarge: return "the write would pass the file-size limit";
        case WriteBackOutcome::Full: return "Users.Bbs holds 65536 users";
        default: return "";
    }
}

std::string WrittenNote(WriteBackOutcome outcome) {
    return outcome == WriteBackOutcome::Unchanged ? "idle caller ended: nothing to write"
                                                  : "idle caller ended: the record written";
}

// Waits out one retry's pause; true when a key came meanwhile. While the
// caller's line still takes nothing, keys give nothing back: the door would
// only end again at once, and a caller typing blind would hold it for ever.
bool KeyDuringPause() {
    const long long until = Platform::MonotonicMs() + kRetryMs;
    for (long long left = kRetryMs; left > 0; left = until - Platform::MonotonicMs()) {
        const bool stalled = IdleLineStalled();
        if (stalled)
            Platform::SleepMs(static_cast<int>(std::min<long long>(left, 100)));
        else
            Platform::WaitForInput(static_cast<int>(left), !Door.LocalMode);
        if (!Door.LocalMode && !CarrierPresent()) FatalError(kCarrierLost);
        if (!stalled && KeyWaiting()) return true;
    }
    return false;
}

// The caller hung up: the lock's wait inside a write-back gives up, and the
// pause that follows ends the door as a lost carrier.
bool CallerGone() { return !Door.LocalMode && !CarrierPresent(); }

}  // namespace

void EndForIdleCaller() {
    if (Door.ViewOnly) {
        ClearBothScreens();
        Platform::SetEndReport("idle caller ended: view only, nothing written");
        Platform::ExitProgram(0);
    }
    const long long until = Platform::MonotonicMs() + kLockedWaitMs;
    bool told = false;
    // The idle end says its own wait, once, and keeps it on the line.
    const LockWaitSay said = SetLockWaitSay(nullptr);
    for (;;) {
        // A hang-up is seen within a fraction of a second, lock wait or not.
        Platform::LockWaitGiveUpWhen(CallerGone);
        const WriteBackResult result = WriteUser(Door.CurrentUser, Door.CurrentRecordNumber);
        Platform::LockWaitGiveUpWhen(nullptr);
        if (result.outcome == WriteBackOutcome::NotFound) FatalError(kUsersBbsNotFound);
        if (CommandMayGoOn(result)) {
            ClearBothScreens();
            Platform::SetEndReport(WrittenNote(result.outcome));
            Platform::ExitProgram(0);
        }
        if (result.outcome == WriteBackOutcome::Locked && CallerGone()) FatalError(kCarrierLost);
        if (result.outcome != WriteBackOutcome::Locked || Platform::MonotonicMs() >= until) {
            ClearBothScreens();
            FatalError(kIdleEditNotWritten, NotWrittenReason(result.outcome));
        }
        if (!told) IdleShowMessage(kWaitingMessage);
        told = true;
        if (KeyDuringPause()) {
            SetLockWaitSay(said);
            IdleShowMessage("");
            IdleRestart();
            return;
        }
    }
}
