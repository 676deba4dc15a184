/*
 * Runs a command through popen and reads the pipe to its end before pclose collects the exit
 * status, so a long output cannot leave the child blocked.
 */
#include "tests/support/script_shell.h"

#include <sys/wait.h>

#include <cstdio>

namespace E2e {

ShellResult RunShell(const std::string& command) {
    ShellResult result;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

}  // namespace E2e
