// A shell command run to its end, for the tests that drive cmake, the
// installed commands and the sysop's tools as a sysop types them.
#pragma once

#include <string>

namespace E2e {

struct ShellResult {
    int status = -1;      // exit status, -1 when it did not exit normally
    std::string output;   // standard output and standard error together
};

ShellResult RunShell(const std::string& command);

// Test paths never hold a single quote, so quoting is plain.
inline std::string ShellQuote(const std::string& text) { return "'" + text + "'"; }

}  // namespace E2e
