// The command loop: one key from either side, dispatched on one table.
#include "door/control/commands.h"

#include "door/console/idle.h"
#include "door/console/input.h"
#include "door/console/remote.h"
#include "door/control/idle_end.h"
#include "door/control/move_commands.h"
#include "door/control/write_back_report.h"
#include "door/extras/macro.h"
#include "door/extras/privacy.h"
#include "door/extras/user_info.h"
#include "door/form/field_keys.h"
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
};

// Keys not in the table do nothing beyond their echo.
const Command kCommands[] = {
    // Field editors: the table of editing keys says which field and where.
    {'N', [] { EditUserField('N'); }},
    {'L', [] { EditUserField('L'); }},
    {'P', [] { EditUserField('P'); }},
    {'B', [] { EditUserField('B'); }},
    {'H', [] { EditUserField('H'); }},
    {'Z', [] { EditUserField('Z'); }},
    {'S', [] { EditUserField('S'); }},
    {'U', [] { EditUserField('U'); }},
    {'D', [] { EditUserField('D'); }},
    {'T', [] { EditUserField('T'); }},
    {'C', [] { EditUserField('C'); }},
    {'A', [] { EditUserField('A'); }},
    {'I', [] { EditUserField('I'); }},
    {'J', [] { EditUserField('J'); }},
    {'E', [] { EditUserField('E'); }},
    {'O', [] { EditUserField('O'); }},
    {'V', [] { EditUserField('V'); }},

    // Switches and flag sets.
    {'0', [] { ToggleSwitch(1); }},
    {'1', [] { ToggleSwitch(2); }},
    {'2', [] { ToggleSwitch(4); }},
    {'3', [] { ToggleSwitch(8); }},
    {'4', [] { ToggleSwitch(16); }},
    {'5', [] { ToggleSwitch(32); }},
    {'6', [] { ToggleSwitch(64); }},
    {'7', [] { ToggleSwitch(128); }},
    {'8', [] { ToggleSwitch2(1); }},
    {'F', EditFlags},

    // Moves between users.
    {'>', NextUserCommand},
    {'.', NextUserCommand},
    {'<', PreviousUserCommand},
    {',', PreviousUserCommand},
    {kKeyHome, FirstUserCommand},
    {kKeyEnd, LastUserCommand},
    {'G', GotoUserNumberCommand},
    {'@', NewUserCommand},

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
    {'M', ApplyMacro},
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
            c.run();
            return;
        }
}

void RunCommandLoop() {
    IdleSetEnd(EndForIdleCaller);
    for (;;) {
        std::uint8_t key = GetCommandKey(true);
        if (key == 0) continue;
        DispatchCommand(key);
        ReportUserFileNews();
    }
}

bool SaveAndQuit() {
    if (!WriteBackForCommand()) return false;
    ClearBothScreens();
    return true;
}

void ShowFunctionNotice() {
    ClearMessageLine();
    ShowMessage("Function only available is Search and Report");
}
