// setup: configures the door by writing the answers to its six questions
// into the door's executable in the current directory. No arguments.
#include "platform/process.h"
#include "setup/console.h"
#include "setup/setup_flow.h"

int main() {
    Setup::UseLocalConsole();
    Platform::ExitProgram(Setup::RunSetup());
}
