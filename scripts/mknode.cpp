// kivra-node: makes a node folder as the BBS leaves it for a caller, an
// ExitInfo.Bbs that says a remote caller of the given security level is on
// line, so that the door can be tried with a caller without a BBS.
//   kivra-node FOLDER LEVEL
// The BBS reads ExitInfo.Bbs back when a door returns, so one already in
// the folder (in any letter case) belongs to a caller and is never replaced.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/process_info.h"
#include "scripts/tool_files.h"
#include "tests/support/fixtures.h"

namespace {

const char kTool[] = "kivra-node";

const char kUsage[] =
    "usage: kivra-node FOLDER LEVEL   (LEVEL: 0 to 65535)\n"
    "       kivra-node --help | --version\n"
    "Makes FOLDER a node folder with a remote caller of security LEVEL on line\n"
    "(an ExitInfo.Bbs, never written over one already there), so that the\n"
    "door can be tried with a caller without a BBS. See kivra(1).\n";

// A security level is 0 to 65535, in decimal digits only.
bool ReadLevel(const char* text, std::uint16_t& level) {
    if (*text == '\0') return false;
    unsigned long value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(*c - '0');
        if (value > 65535) return false;
    }
    level = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int answered = Platform::AnswerHelpOrVersion(argc, argv, kTool, kUsage);
    if (answered >= 0) return answered;
    std::uint16_t level = 0;
    if (argc != 3 || argv[1][0] == '\0' || !ReadLevel(argv[2], level)) {
        Platform::WriteUsageError(kUsage);
        return 2;
    }
    std::string dir = ToolFiles::AbsolutePath(argv[1]);
    if (!ToolFiles::MakeFolder(kTool, dir)) return 1;
    std::string there = ToolFiles::FindAnyCase(dir, "ExitInfo.Bbs");
    if (!there.empty()) {
        std::fprintf(stderr, "%s: %s/%s: already there; remove it first if no caller is on line\n",
                     kTool, dir.c_str(), there.c_str());
        return 1;
    }
    std::string bytes = Fixtures::ExitInfoBytes({.firstWord = 1, .callerSecurity = level});
    return ToolFiles::CreateFile(kTool, dir + "/ExitInfo.Bbs", bytes) ? 0 : 1;
}
