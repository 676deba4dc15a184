// The door's entry: --help and --version are answered before the door
// looks at any file, so asking never opens, creates or journals anything.
#include <string_view>

#include "platform/process_info.h"

namespace {

constexpr std::string_view kUsage =
    "usage: kivra [PORT]\n"
    "       kivra --help | --version\n"
    "The Kivra door: shows the users of a RemoteAccess-style BBS (Users.Bbs)\n"
    "on a full-screen form and lets the sysop edit them. The BBS starts it in\n"
    "the caller's node folder, which holds ExitInfo.Bbs; without one the door\n"
    "runs at the console alone. Kivra.exe is the same program.\n"
    "  PORT  the caller's port number, 1 for the first; needed with a caller\n"
    "Environment: RA (the folder of Config.Ra), KIVRA_PORT, KIVRA_CALLER_CHARSET,\n"
    "KIVRA_IDLE_TIMEOUT, KIVRA_JOURNAL, KIVRA_VIEW_ONLY (set to anything but\n"
    "empty, 0, no, off or false: Users.Bbs is read, never written). The colours\n"
    "and the paths of the macro and info files are set with setup (kivra-setup).\n"
    "See kivra(1).\n";

}  // namespace

int DoorMain(int argc, char** argv);

int main(int argc, char** argv) {
    int answered = Platform::AnswerHelpOrVersion(argc, argv, "kivra", kUsage);
    if (answered >= 0) return answered;
    return DoorMain(argc, argv);
}
