/*
 * Each command makes one move of the user file on the record and number held in Door. Most hand
 * the result straight to Show, which redraws the form or puts the reason on the message line. The
 * command that asks for a number makes its own write-back first and decides about the redraw
 * itself.
 */
#include "door/control/move_commands.h"

#include <cstdint>

#include "door/console/remote.h"
#include "door/control/write_back_report.h"
#include "door/form/editors.h"
#include "door/form/form.h"
#include "door/state/door_state.h"
#include "door/userfile/navigation.h"

namespace {

constexpr const char* kNoSuchUser = "No such user exists.";

void Show(const MoveResult& result) {
    switch (result.outcome) {
        case MoveOutcome::Moved:
            // The answer is not used, as the move is already made; the call is for what it may
            // have to say.
            ReportWriteBack(result.writeBack);
            ShowUserValues();
            break;
        case MoveOutcome::Refused: ReportWriteBack(result.writeBack); break;
        case MoveOutcome::NoSuchUser: ShowMessage(kNoSuchUser); break;
        case MoveOutcome::Full:
            ReportWriteBack(result.writeBack);
            // Said last, so it replaces whatever the report put on the message line.
            SayUserFileFull();
            break;
    }
}

}  // namespace

void NextUserCommand() { Show(NextUser(Door.CurrentUser, Door.CurrentRecordNumber, true)); }

void PreviousUserCommand() { Show(PreviousUser(Door.CurrentUser, Door.CurrentRecordNumber, true)); }

void FirstUserCommand() { Show(FirstUser(Door.CurrentUser, Door.CurrentRecordNumber)); }

void LastUserCommand() { Show(LastUser(Door.CurrentUser, Door.CurrentRecordNumber)); }

// The form is redrawn only when the record on it changed: a refused number
// leaves it as it was, unless its own record moved or changed meanwhile.
void GotoUserNumberCommand() {
    ClearMessageLine();
    // Number and name are copied before the write-back, since that may already change either one.
    const std::int32_t start = Door.CurrentRecordNumber;
    const ShortString<35> shown = Door.CurrentUser.Name;
    // A refusal has been reported by then, so no number is asked for.
    if (!WriteBackForCommand()) return;
    WriteAt(38, 20, ". User number ?");
    std::uint16_t k = 0;
    EditWordField(k, 54, 20);
    const MoveResult result = GotoUserNumber(Door.CurrentUser, Door.CurrentRecordNumber, k);
    if (result.outcome == MoveOutcome::NoSuchUser) ShowMessage(kNoSuchUser);
    // The name catches a different record that now stands at the same number.
    if (Door.CurrentRecordNumber != start || Door.CurrentUser.Name.View() != shown.View())
        ShowUserValues();
}

void NewUserCommand() { Show(NewUser(Door.CurrentUser, Door.CurrentRecordNumber)); }
