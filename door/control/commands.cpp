// The command loop: one key from either side, dispatched on one table.
#include "door/control/commands.h"

#include "door/console/idle.h"
#include "door/console/input.h"
#include "door/console/remote.h"
#include "door/control/idle_end.h"
#include "door/control/move_commands.h"
#include "door/control/view_only.h"
#include "door/control/write_back_report.h"
#include "door/extras/macro.h"
#include "door/extras/privacy.h"
#include "door/extras/user_info.h"
#include "door/form/field_keys.h"
#include "door/form/form.h"
#include "door/form/switches.h"
#include "door/search/matching.h"
#include "door/search/report.h"
#include "door/state/door_state.h"
#include "door/state/fatal.h"
#include "platform/process.h"

namespace {

using Operation = void (*)();

struct Command {
    std::uint8_t key;
    Operation run;
    // A command that may change the record on the form: refused here, in
    // one place, when the door runs view only.
    bool changesRecord = false;
};

constexpr bool kChangesRecord = true;

// Keys not in the table do nothing beyond their echo.
const Command kCommands[] = {
    // Field editors: the table of editing keys says which field and where.
    {'N', [] { EditUserField('N'); }, kChangesRecord},
    {'L', [] { EditUserField('L'); }, kChangesRecord},
    {'P', [] { EditUserField('P'); }, kChangesRecord},
    {'B', [] { EditUserField('B'); }, kChangesRecord},
    {'H', [] { EditUserField('H'); }, kChangesRecord},
    {'Z', [] { EditUserField('Z'); }, kChangesRecord},
    {'S', [] { EditUserField('S'); }, kChangesRecord},
    {'U', [] { EditUserField('U'); }, kChangesRecord},
    {'D', [] { EditUserField('D'); }, kChangesRecord},
    {'T', [] { EditUserField('T'); }, kChangesRecord},
    {'C', [] { EditUserField('C'); }, kChangesRecord},
    {'A', [] { EditUserField('A'); }, kChangesRecord},
    {'I', [] { EditUserField('I'); }, kChangesRecord},
    {'J', [] { EditUserField('J'); }, kChangesRecord},
    {'E', [] { EditUserField('E'); }, kChangesRecord},
    {'O', [] { EditUserField('O'); }, kChangesRecord},
    {'V', [] { EditUserField('V'); }, kChangesRecord},

    // Switches and flag sets.
    {'0', [] { ToggleSwitch(1); }, kChangesRecord},
    {'1', [] { ToggleSwitch(2); }, kChangesRecord},
    {'2', [] { ToggleSwitch(4); }, kChangesRecord},
    {'3', [] { ToggleSwitch(8); }, kChangesRecord},
    {'4', [] { ToggleSwitch(16); }, kChangesRecord},
    {'5', [] { ToggleSwitch(32); }, kChangesRecord},
    {'6', [] { ToggleSwitch(64); }, kChangesRecord},
    {'7', [] { ToggleSwitch(128); }, kChangesRecord},
    {'8', [] { ToggleSwitch2(1); }, kChangesRecord},
    {'F', EditFlags, kChangesRecord},

    // Moves between users.
    {'>', NextUserCommand},
    {'.', NextUserCommand},
    {'<', PreviousUserCommand},
    {',', PreviousUserCommand},
    {kKeyHome, FirstUserCommand},
    {kKeyEnd, LastUserCommand},
    {'G', GotoUserNumberCommand},
    {'@', NewUserCommand, kChangesRecord},

    // Search and report, each after the record on the form is written back.
    {'$',
     [] {
         if (WriteBackAndClearMessage()) StartSearch();
     }},
    {'%',
     [] {
         if (WriteBackAndClearMessage()) FindNext();
     }},
    {'R',
     [] {
         if (WriteBackAndClearMessage()) WriteReport();
     }},

    // Macros, the info file and the password's privacy.
    {'M', ApplyMacro, kChangesRecord},
    {'X', ShowUserInfo},
    {'?', TogglePrivateMode},

    // Door control.
    {'*', ShowFunctionNotice},
    {'Q',
     [] {
         if (SaveAndQuit()) Platform::ExitProgram(0);
     }},
};

}  // namespace

void DispatchCommand(std::uint8_t key) {
    Door.CommandKey = key;
    ++Door.CommandCount;
    for (const Command& c : kCommands)
        if (c.key == key) {
            if (Door.ViewOnly && c.changesRecord)
                RefuseInViewOnly();
            else
                c.run();
            return;
        }
}

namespace {

// The caller's screen drawn whole after output to him was dropped: the
// form and the record's values, as at the start.
void RedrawCallersScreen() {
    DrawForm();
    ShowUserValues(false);
}

}  // namespace

void RunCommandLoop() {
    IdleSetEnd(EndForIdleCaller);
    RemoteSetRedraw(RedrawCallersScreen);
    for (;;) {
        std::uint8_t key = GetCommandKey(true);
        if (key == 0) continue;
        DispatchCommand(key);
        ReportUserFileNews();
    }
}

bool SaveAndQuit() {
    if (!WriteBackForQuit()) return false;
    ClearBothScreens();
    return true;
}

void ShowFunctionNotice() {
    ClearMessageLine();
    ShowMessage("Function only available is Search and Report");
}
