#include "door/control/write_back_report.h"

#include "door/console/remote.h"
#include "door/control/view_only.h"
#include "door/form/form.h"
#include "door/state/door_state.h"
#include "door/state/fatal.h"
#include "door/userfile/user_file.h"

namespace {

constexpr const char* kLockedMessage =
    "Users.Bbs is locked by another program: nothing done. Try again.";
constexpr const char* kLockWaitMessage = "Users.Bbs is locked by another program: waiting for it.";
constexpr const char* kGoneMessage =
    "This user has left this place in Users.Bbs: nothing written. Same key goes on.";
constexpr const char* kTooLargeMessage =
    "Users.Bbs would pass the file-size limit: nothing written, nothing done.";
constexpr const char* kFullMessage =
    "Users.Bbs holds 65536 users, as many as the door can number: no user added.";
constexpr const char* kJournalMessage =
    "The journal cannot be written: the door goes on without it.";
constexpr const char* kTooManyMessage =
    "Users.Bbs has grown past 65536 users: the door sees the first 65536 only.";

bool journalWarned = false;

void Say(const char* message) {
    ClearMessageLine();
    ShowMessage(message);
}

const char* RefusalMessage(WriteBackOutcome outcome) {
    switch (outcome) {
        case WriteBackOutcome::Locked: return kLockedMessage;
        case WriteBackOutcome::Gone: return kGoneMessage;
        case WriteBackOutcome::TooLarge: return kTooLargeMessage;
        case WriteBackOutcome::Full: return kFullMessage;
        case WriteBackOutcome::ViewOnly: return kViewOnlyRefusal;
        default: return nullptr;
    }
}

// Said from inside the wait. A caller who hung up meanwhile is not
// written to: the wait goes on, the write-back lands, and the door ends
// for his carrier after it, as after any write-back.
void SayLockWait() {
    if (!Door.LocalMode && !CarrierPresent()) return;
    Say(kLockWaitMessage);
    // The door is about to wait again, not at a prompt that would send it.
    FlushOutput();
}

}  // namespace

void SayLockWaitsOnMessageLine() { SetLockWaitSay(SayLockWait); }

bool ReportWriteBack(const WriteBackResult& result) {
    if (result.outcome == WriteBackOutcome::NotFound) FatalError(kUsersBbsNotFound);
    // The wait said on the message line is over.
    if (result.waitSaid && CommandMayGoOn(result)) ClearMessageLine();
    if (result.journalFailed && !journalWarned) {
        journalWarned = true;
        Say(kJournalMessage);
    }
    if (CommandMayGoOn(result)) return true;
    if (const char* message = RefusalMessage(result.outcome)) Say(message);
    return false;
}

bool WriteBackForCommand() {
    if (Door.ViewOnly) return true;  // nothing on the form has changed
    const std::int32_t asked = Door.CurrentRecordNumber;
    const WriteBackResult result =
        WriteBackBeforeCommand(Door.CurrentUser, Door.CurrentRecordNumber);
    if (result.outcome == WriteBackOutcome::Appended) {
        // Other nodes appended since "@": the form follows the record to
        // where it landed, also when the command keeps it on the form.
        CountUsers();
        if (Door.CurrentRecordNumber != asked) ShowUserNumbers();
    }
    return ReportWriteBack(result);
}

bool WriteBackAndClearMessage() {
    if (!WriteBackForCommand()) return false;
    ClearMessageLine();
    return true;
}

void SayUserFileFull() { Say(kFullMessage); }

void ReportUserFileNews() {
    if (TakeTooManyUsersNews()) Say(kTooManyMessage);
}
