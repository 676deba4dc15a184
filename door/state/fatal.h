// The one way the door ends on a fatal condition.
#pragma once

#include <cstdint>

enum FatalCode : std::uint8_t {
    kCarrierLost = 1,
    kBadPortNumber = 2,
    kFossilInitFailure = 3,
    kUsersBbsNotFound = 4,
    kConfigRaNotFound = 5,
};

// Prints the code's message and a line end on the local screen, sends
// nothing to the caller, and ends the program with the code as exit code.
[[noreturn]] void FatalError(std::uint8_t code);
