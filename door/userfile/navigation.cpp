// Moves between users. Two promises hold for every move: the record on the
// form is written back before another one is loaded, so no edit is lost (a
// write-back that cannot be made leaves the form where it is, and the move
// is not made); and a record above the caller's level is never left in the
// record that reaches the screen. Every step over records not permitted is
// bounded by one pass over the file, so a file with none permitted ends the
// run (fatal error 4) instead of spinning for ever. The number of users is
// taken anew by every move: the BBS appends while the door runs.
#include "door/userfile/navigation.h"

#include <cstring>

#include "door/console/remote.h"
#include "door/form/editors.h"
#include "door/form/form.h"
#include "door/state/door_state.h"
#include "door/state/fatal.h"
#include "door/userfile/kept_user.h"
#include "door/userfile/user_file.h"
#include "door/userfile/user_scan.h"
#include "door/userfile/write_back.h"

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
    if (ownScan) EndUserScan();
    CountUsers();
}

bool IsUntouchedNewUser(const UserRecord& record) {
    UserRecord blank = NewUserTemplate();
    return !Kept().inFile && std::memcmp(&record, &blank, sizeof record) == 0;
}

}  // namespace

void NextUser(UserRecord& record, std::int32_t& n, bool redraw, bool writeBack) {
    if (writeBack && !WriteBackOrRefuse(record, n)) return;
    StepToPermitted(record, ++n, +1);
    if (redraw) ShowUserValues();
}

void PreviousUser(UserRecord& record, std::int32_t& n, bool writeBack) {
    if (writeBack && !WriteBackOrRefuse(record, n)) return;
    StepToPermitted(record, --n, -1);
    ShowUserValues();
}

// One step on from before the first record is the first, however many
// records the file holds by now.
void FirstUser(UserRecord& record, std::int32_t& n) {
    if (!WriteBackOrRefuse(record, n)) return;
    n = -1;
    NextUser(record, n, true, false);
}

// From the first record one step back wraps to the last.
void LastUser(UserRecord& record, std::int32_t& n) {
    if (!WriteBackOrRefuse(record, n)) return;
    n = 0;
    PreviousUser(record, n, false);
}

void GotoUserNumber(UserRecord& record, std::int32_t& n) {
    ClearMessageLine();
    const std::int32_t start = n;
    const UserRecord shown = record;
    if (!WriteBackOrRefuse(record, n)) return;
    const std::int32_t from = n;  // a new user just appended has its number now
    WriteAt(38, 20, ". User number ?");
    std::uint16_t k = 0;
    EditWordField(k, 54, 20);

    CountUsers();
    bool accepted = k <= Door.LastUserNumber;
    std::int32_t wanted = k;
    if (accepted) {
        ReadOrFail(record, wanted);
        if (!IsPermitted(record)) {
            // The form keeps its user: the record just read is never shown.
            // Read back where the file now holds it: a file shortened beneath
            // it wraps to record 0, and the form then shows record 0 at its
            // own number, never one record's bytes under another's number.
            // A place that now holds a user above the caller's level (the
            // BBS packed the file or raised him) is stepped over as ">"
            // would.
            accepted = false;
            std::int32_t back = from;
            ReadOrFail(record, back);
            n = back;
            if (!IsPermitted(record)) StepToPermitted(record, ++n, +1);
        }
    }
    if (accepted)
        n = wanted;  // as read: a file shortened meanwhile wraps to 0
    else
        ShowMessage("No such user exists.");
    if (n != start || record.Name.View() != shown.Name.View()) ShowUserValues();
}

// The record on the form is written back like before any other move, so an
// edit is never dropped. A new record that was never touched is the one
// exception: dropping it is what lets "@" twice give one new record.
void NewUser(UserRecord& record, std::int32_t& n) {
    if (!IsUntouchedNewUser(record) && !WriteBackOrRefuse(record, n)) return;
    const std::int32_t size = UserFileRecords();
    n = size;
    record = NewUserTemplate();
    KeepNewUser(record, n);
    Door.LastUserNumber = static_cast<std::uint16_t>(size);
    ShowUserValues();
}
