#include "door/control/write_back_report.h"

#include <string>

#include "door/console/remote.h"
#include "door/control/view_only.h"
#include "door/form/form.h"
#include "door/state/door_state.h"
#include "door/state/fatal.h"
#include "door/userfile/user_file.h"
#include "platform/process.h"

namespace {

constexpr const char* kLockedMessage =
    "Users.Bbs is locked by another program: nothing done. Try again.";
constexpr const char* kLockWaitMessage = "Users.Bbs is locked by another program: waiting for it.";
constexpr const char* kGoneMessage =
    "This user has left this place in Users.Bbs: nothing written. Same key goes on.";
constexpr const char* kTooLargeMessage =
    "Users.Bbs would pass the file-size limit: nothing written. Q Q quits unwritten.";
constexpr const char* kFullRefusal =
    "Users.Bbs holds 65536 users: this user was not added. Q Q quits unwritten.";
constexpr const char* kFullMessage =
    "Users.Bbs holds 65536 users, as many as the door can number: no user added.";
constexpr const char* kJournalMessage =
    "The journal cannot be written: the door goes on without it.";
constexpr const char* kTooManyMessage =
    "Users.Bbs has grown past 65536 users: the door sees the first 65536 only.";

// Why an edit was not written, where "Q" again ended the door: each short
// enough that its sentence fits row 22 with the highest user number.
struct NotWrittenReason {
    WriteBackOutcome outcome;
    const char* reason;
};

const NotWrittenReason kNotWrittenReasons[] = {
    {WriteBackOutcome::Gone, "the user left his place in Users.Bbs"},
    {WriteBackOutcome::TooLarge, "it would pass the file-size limit"},
    {WriteBackOutcome::Full, "Users.Bbs holds 65536 users"},
};

bool journalWarned = false;
// A refusal stands on row 22 until a command that then goes on clears it.
bool refusalShown = false;

void Say(const char* message) {
    ClearMessageLine();
    ShowMessage(message);
}

const char* RefusalMessage(WriteBackOutcome outcome) {
    switch (outcome) {
        case WriteBackOutcome::Locked: return kLockedMessage;
        case WriteBackOutcome::Gone: return kGoneMessage;
        case WriteBackOutcome::TooLarge: return kTooLargeMessage;
        case WriteBackOutcome::Full: return kFullRefusal;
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

// The end the sysop chose over an edit that cannot be written: row 22 and
// the journal say which user's edit was dropped and why, and the exit
// status is 7, as at an idle end that could not write. The form stays on
// both screens under the message, and the local cursor goes below it.
[[noreturn]] void EndWithEditNotWritten(const WriteBackResult& result) {
    const char* reason = "";
    for (const NotWrittenReason& r : kNotWrittenReasons)
        if (r.outcome == result.outcome) reason = r.reason;
    const std::string what =
        "edit of user " + std::to_string(result.number) + " was not written: " + reason;
    Say(("The " + what).c_str());
    LocalGotoXY(1, 23);
    Platform::SetEndReport("the " + what);
    Platform::ExitProgram(kEditNotWritten);
}

// The write-back before a command, a record appended elsewhere followed.
WriteBackResult WriteBackFollowed() {
    const std::int32_t asked = Door.CurrentRecordNumber;
    WriteBackResult result = WriteBackBeforeCommand(Door.CurrentUser, Door.CurrentRecordNumber);
    if (result.outcome == WriteBackOutcome::Appended) {
        // Other nodes appended since "@": the form follows the record to
        // where it landed, also when the command keeps it on the form.
        CountUsers();
        if (Door.CurrentRecordNumber != asked) ShowUserNumbers();
    }
    return result;
}

}  // namespace

void SayLockWaitsOnMessageLine() { SetLockWaitSay(SayLockWait); }

bool ReportWriteBack(const WriteBackResult& result) {
    if (result.outcome == WriteBackOutcome::NotFound) FatalError(kUsersBbsNotFound);
    const bool goesOn = CommandMayGoOn(result);
    // A refusal, or the wait said on the message line, is over.
    if (goesOn && (refusalShown || result.waitSaid)) ClearMessageLine();
    if (goesOn) refusalShown = false;
    if (result.journalFailed && !journalWarned) {
        journalWarned = true;
        Say(kJournalMessage);
    }
    if (goesOn) return true;
    if (const char* message = RefusalMessage(result.outcome)) {
        Say(message);
        refusalShown = true;
    }
    return false;
}

bool WriteBackForCommand() {
    if (Door.ViewOnly) return true;  // nothing on the form has changed
    return ReportWriteBack(WriteBackFollowed());
}

bool WriteBackForQuit() {
    if (Door.ViewOnly) return true;
    const WriteBackResult result = WriteBackFollowed();
    if (result.again && result.editLost) EndWithEditNotWritten(result);
    return ReportWriteBack(result);
}

bool WriteBackAndClearMessage() {
    // After a refusal the line is not cleared, so the reason stays readable.
    if (!WriteBackForCommand()) return false;
    ClearMessageLine();
    return true;
}

void SayUserFileFull() { Say(kFullMessage); }

void ReportUserFileNews() {
    if (TakeTooManyUsersNews()) Say(kTooManyMessage);
}
