// The pass of the search and the report. It steps one record at a time and
// counts the records of the file, rather than leaning on NextUser's passing
// over, because the pass must end after exactly one round even when the
// starting record itself is above the caller's level (a macro can raise it):
// the step over records not permitted would then never stop at the start,
// and would end the run when no other record is permitted either.
#include "door/search/scan.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "door/console/remote.h"
#include "door/form/form.h"
#include "door/record/permission.h"
#include "door/state/door_state.h"
#include "door/state/fatal.h"
#include "door/userfile/navigation.h"
#include "door/userfile/user_file.h"
#include "door/userfile/user_scan.h"

namespace {

void ReadOrFail(std::int32_t& n) {
    if (!ReadUser(Door.CurrentUser, n)) FatalError(kUsersBbsNotFound);
}

// The round ends with the starting record as the file holds it now. When
// that is not what the form shows (the BBS changed it, or its place holds
// another user since a pack), the form is redrawn, so that what the sysop
// sees is what an edit goes into; a record there above the caller's level
// is stepped over as ">" would, never shown.
void ShowWhatTheRoundEndedOn(const UserRecord& shown, std::int32_t start) {
    if (Door.CurrentRecordNumber == start &&
        std::memcmp(&Door.CurrentUser, &shown, sizeof shown) == 0)
        return;
    if (!IsPermitted(Door.CurrentUser)) NextUser(Door.CurrentUser, Door.CurrentRecordNumber, false);
    ShowUserValues();
}

}  // namespace

// The pass reads ahead in blocks (door/userfile/user_scan.h); its
// descriptor lives for this pass only. A record is tested where its block
// holds it: only the one the pass ends on becomes CurrentUser.
bool ScanOnePass(const std::function<bool(const UserRecord&, std::int32_t)>& visit) {
    const std::int32_t start = Door.CurrentRecordNumber;
    const UserRecord shown = Door.CurrentUser;
    BeginUserScan();
    const std::int32_t records = UserFileRecords();
    bool ended = false;
    std::int32_t n = start;
    // A number past the end wraps to record 0.
    for (std::int32_t step = 0, next = start + 1; step < records && !ended;) {
        const UserRecord* users = nullptr;
        const std::int32_t held = PassUsers(next, users);
        if (held == 0) FatalError(kUsersBbsNotFound);
        for (std::int32_t i = 0; i < held && step < records && !ended; ++i, ++step) {
            ended = IsPermittedFor(users[i], Door.CallerSecurity) && visit(users[i], next + i);
            if (ended) n = next + i;
        }
        next += held;
    }
    // The round ends on the starting record, as the file holds it now; a
    // file that changed its size meanwhile may have ended it elsewhere.
    if (records > 0) {
        ReadOrFail(n);
        Door.CurrentRecordNumber = n;
    }
    EndUserScan();
    CountUsers();
    if (!ended) ShowWhatTheRoundEndedOn(shown, start);
    return ended;
}

void RestoreCommandLine() {
    constexpr int kColumn = 28, kRow = 20, kBlanks = 43;
    WriteAt(kColumn, kRow, Door.TextColour + "Command?" + std::string(kBlanks, ' '));
}
