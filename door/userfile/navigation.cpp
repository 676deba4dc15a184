// Moves between users. Two promises hold for every move: the record on the
// form is written back before another one is loaded, so no edit is lost (a
// write-back that cannot be made leaves the form where it is, and the move
// is not made); and a record above the caller's level is never left in the
// record that reaches the screen. Every step over records not permitted is
// bounded by one pass over the file, so a file with none permitted ends the
// run (fatal error 4) instead of spinning for ever. The number of users is
// taken anew by every move: the BBS appends while the door runs.
#include "door/userfile/navigation.h"

#include "door/record/user_fields.h"
#include "door/state/door_state.h"
#include "door/state/fatal.h"
#include "door/userfile/kept_user.h"
#include "door/userfile/user_file.h"
#include "door/userfile/user_scan.h"

namespace {

void ReadOrFail(UserRecord& record, std::int32_t& n) {
    if (!ReadUser(record, n)) FatalError(kUsersBbsNotFound);
}

// Reads from n on in steps of step (wrapping at both ends) until a permitted
// record is in record. The steps are a scan of their own unless a command's
// scan is open already, so that passing over many records the caller may not
// see costs a read per block rather than an open per record.
void StepToPermitted(UserRecord& record, std::int32_t& n, int step) {
    const bool ownScan = !UserScanActive();
    if (ownScan) BeginUserScan();
    const std::int32_t records = UserFileRecords();
    std::int32_t tested = 0;
    for (;;) {
        ReadOrFail(record, n);
        if (IsPermitted(record)) break;
        if (++tested >= records) FatalError(kUsersBbsNotFound);
        n += step;
    }
    // Counted by the scan, as the file was at its last read: no other open.
    CountUsers();
    if (ownScan) EndUserScan();
}

// Untouched by value, as the write-back counts a change: a field opened
// and left with Enter, or typed back to what it was, is no touch even where
// the editor left blanks behind the text.
bool IsUntouchedNewUser(const UserRecord& record) {
    return !Kept().inFile && !AnyFieldDiffers(record, NewUserTemplate());
}

// The write-back a move makes first; false when it was refused. A view-only
// door has nothing to write: no command of its changes the record.
bool WroteBack(const UserRecord& record, std::int32_t& n, MoveResult& result) {
    if (Door.ViewOnly) return true;
    result.writeBack = WriteBackBeforeCommand(record, n);
    if (CommandMayGoOn(result.writeBack)) return true;
    result.outcome = MoveOutcome::Refused;
    return false;
}

}  // namespace

MoveResult NextUser(UserRecord& record, std::int32_t& n, bool writeBack) {
    MoveResult result;
    if (writeBack && !WroteBack(record, n, result)) return result;
    StepToPermitted(record, ++n, +1);
    return result;
}

MoveResult PreviousUser(UserRecord& record, std::int32_t& n, bool writeBack) {
    MoveResult result;
    if (writeBack && !WroteBack(record, n, result)) return result;
    StepToPermitted(record, --n, -1);
    return result;
}

// One step on from before the first record is the first, however many
// records the file holds by now.
MoveResult FirstUser(UserRecord& record, std::int32_t& n) {
    MoveResult result;
    if (!WroteBack(record, n, result)) return result;
    n = -1;
    StepToPermitted(record, ++n, +1);
    return result;
}

// From the first record one step back wraps to the last.
MoveResult LastUser(UserRecord& record, std::int32_t& n) {
    MoveResult result;
    if (!WroteBack(record, n, result)) return result;
    n = 0;
    StepToPermitted(record, --n, -1);
    return result;
}

MoveResult GotoUserNumber(UserRecord& record, std::int32_t& n, std::uint16_t wanted) {
    MoveResult result;
    CountUsers();
    result.outcome = MoveOutcome::NoSuchUser;
    if (wanted > Door.LastUserNumber) return result;
    const std::int32_t from = n;
    std::int32_t at = wanted;
    ReadOrFail(record, at);
    if (IsPermitted(record)) {
        n = at;  // as read: a file shortened meanwhile wraps to 0
        result.outcome = MoveOutcome::Moved;
        return result;
    }
    // The form keeps its user: the record just read is never shown. Read
    // back where the file now holds it: a file shortened beneath it wraps to
    // record 0, and the form then shows record 0 at its own number, never
    // one record's bytes under another's number. A place that now holds a
    // user above the caller's level (the BBS packed the file or raised him)
    // is stepped over as ">" would.
    std::int32_t back = from;
    ReadOrFail(record, back);
    n = back;
    if (!IsPermitted(record)) StepToPermitted(record, ++n, +1);
    return result;
}

// The record on the form is written back like before any other move, so an
// edit is never dropped. A new record that was never touched is the one
// exception: dropping it is what lets "@" twice give one new record. A file
// that holds as many users as can be numbered gets no new one.
MoveResult NewUser(UserRecord& record, std::int32_t& n) {
    MoveResult result;
    if (!IsUntouchedNewUser(record) && !WroteBack(record, n, result)) return result;
    const std::int32_t size = UserFileRecords();
    if (size >= kMostUsers) {
        result.outcome = MoveOutcome::Full;
        return result;
    }
    n = size;
    record = NewUserTemplate();
    KeepNewUser(record, n);
    Door.LastUserNumber = static_cast<std::uint16_t>(size);
    return result;
}
