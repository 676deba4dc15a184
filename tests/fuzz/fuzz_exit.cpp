#include "tests/fuzz/fuzz_exit.h"

#include "platform/process.h"

namespace FuzzExit {

std::jmp_buf target;

namespace {
// Registered as the last cleanup hook, so ExitProgram reaches it before it
// ends the process.
void JumpBack() { std::longjmp(target, 1); }
}  // namespace

void Arm() { Platform::AddCleanupHook(JumpBack); }

}  // namespace FuzzExit
