// The one way the door ends on a fatal condition.
#pragma once

#include <cstdint>
#include <string>

enum FatalCode : std::uint8_t {
    kCarrierLost = 1,
    kBadPortNumber = 2,
    kFossilInitFailure = 3,
    kUsersBbsNotFound = 4,
    kConfigRaNotFound = 5,
    kTooManyUsers = 6,
    // An end with an edit not written: the idle end that could not write,
    // or the sysop's "Q" again after a refusal that waiting cannot cure.
    kEditNotWritten = 7,
    kIdleEditNotWritten = kEditNotWritten,
};

// Prints the code's message and a line end on the local screen, sends
// nothing to the caller, and ends the program with the code as exit code.
// Behind the message comes what failed, where the door knows it: the line's
// device and the system's reason, the path of Users.Bbs that was tried.
[[noreturn]] void FatalError(std::uint8_t code);
// The same, with what failed given by the caller.
[[noreturn]] void FatalError(std::uint8_t code, const std::string& detail);
