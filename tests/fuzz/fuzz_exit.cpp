#include "tests/fuzz/fuzz_exit.h"

#include "platform/process.h"

namespace FuzzExit {

namespace {

bool armed = false;

// ExitProgram and ReportLocal run the hooks before they end the process:
// the throw leaves them there and unwinds back to Ends.
void ThrowEnded() {
    armed = false;
    throw Ended{};
}

}  // namespace

void Arm() {
    if (armed) return;
    armed = true;
    Platform::AddCleanupHook(ThrowEnded);
}

}  // namespace FuzzExit
