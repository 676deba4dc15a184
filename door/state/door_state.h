// The state of the door: set at start-up, read everywhere. One instance,
// Door, for the whole run.
#pragma once

#include <cstdint>
#include <string>

#include "door/record/user_record.h"

struct DoorState {
    // Start-up.
    bool LocalMode = true;
    std::uint8_t PortNumber = 1;
    std::uint16_t CallerSecurity = 65000;
    std::string SystemPath;
    bool PrivateMode = true;
    // KIVRA_VIEW_ONLY: Users.Bbs is opened for reading only and never
    // written; the commands that would change a record are refused.
    bool ViewOnly = false;

    // The configuration block, copied once from the program image.
    std::string BorderColour, TextColour, ValueColour, CommandColour;
    std::string InfoFilePath, MacroFilePath;

    // The record on the form.
    UserRecord CurrentUser{};
    std::int32_t CurrentRecordNumber = 0;
    std::uint16_t LastUserNumber = 0;

    // Set by InputText when it ended because the carrier dropped.
    bool InputCarrierLost = false;

    // The command key being carried out, and how many have been dispatched:
    // what tells "the same key again, right after" from any other.
    std::uint8_t CommandKey = 0;
    std::uint32_t CommandCount = 0;

    // How long a remote caller may leave a wait without a key, in seconds;
    // 0 for ever.
    std::uint32_t IdleTimeoutSeconds = 0;
};

extern DoorState Door;
