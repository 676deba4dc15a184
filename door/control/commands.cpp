// The command loop: one key from either side, dispatched on one table.
#include "door/control/commands.h"

#include "door/console/input.h"
#include "door/console/remote.h"
#include "door/control/door_state.h"
#include "door/control/fatal.h"
#include "door/userfile/user_file.h"
#include "platform/process.h"

namespace {

using Operation = void (*)();

struct Command {
    std::uint8_t key;
    Operation run;
};

// Keys not in the table do nothing beyond their echo.
const Command kCommands[] = {
    // Door control.
    {'*', ShowFunctionNotice},
    {'Q', SaveAndQuit},
};

}  // namespace

void DispatchCommand(std::uint8_t key) {
    for (const Command& c : kCommands)
        if (c.key == key) {
            c.run();
            return;
        }
}

void RunCommandLoop() {
    for (;;) {
        std::uint8_t key = GetCommandKey(true);
        if (key == 0) continue;
        DispatchCommand(key);
        if (key == 'Q') Platform::ExitProgram(0);
    }
}

void SaveAndQuit() {
    if (!WriteUser(Door.CurrentUser, Door.CurrentRecordNumber)) FatalError(kUsersBbsNotFound);
    ClearBothScreens();
}

void ShowFunctionNotice() {
    ClearMessageLine();
    ShowMessage("Function only available is Search and Report");
}
