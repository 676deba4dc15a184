// --help and --version. The version comes from the build (the project's
// VERSION in CMakeLists.txt), the one place it is kept.
#include "platform/process_info.h"

#include <unistd.h>

#include <string>

#ifndef KIVRA_VERSION
#error "KIVRA_VERSION comes from the build: the project's VERSION in CMakeLists.txt"
#endif

namespace Platform {

namespace {

bool WriteWhole(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string_view KivraVersion() { return KIVRA_VERSION; }

int AnswerHelpOrVersion(int argc, char** argv, std::string_view name, std::string_view usage) {
    if (argc != 2) return -1;
    const std::string_view argument = argv[1];
    std::string text;
    if (argument == "--help")
        text = usage;
    else if (argument == "--version")
        text = std::string(name) + " (Kivra) " + std::string(KivraVersion()) + "\n";
    else
        return -1;
    return WriteWhole(STDOUT_FILENO, text) ? 0 : 1;
}

void WriteUsageError(std::string_view usage) { WriteWhole(STDERR_FILENO, usage); }

}  // namespace Platform
