// setup: configures the door by writing the answers to its six questions
// into the door's executable in the current directory. No arguments but
// --help and --version; any other is refused before anything is opened.
#include <string_view>

#include "platform/process.h"
#include "platform/process_info.h"
#include "setup/console.h"
#include "setup/setup_flow.h"

namespace {

constexpr std::string_view kUsage =
    "usage: setup\n"
    "       setup --help | --version\n"
    "Asks for the door's four colours and the paths of its info file and macro\n"
    "file, and writes each answer into the Kivra.exe of the current directory\n"
    "at once. Run it in the door folder; after a system-wide install\n"
    "kivra-setup runs it there. See kivra(1).\n";

}  // namespace

int main(int argc, char** argv) {
    int answered = Platform::AnswerHelpOrVersion(argc, argv, "setup", kUsage);
    if (answered >= 0) return answered;
    if (argc > 1) {
        Platform::WriteUsageError(kUsage);
        return 2;
    }
    Setup::UseLocalConsole();
    Platform::ExitProgram(Setup::RunSetup());
}
