// The two arguments every program of Kivra answers before it does anything
// else, so that a sysop can ask what a command is without it opening,
// creating or patching a file.
#pragma once

#include <string_view>

namespace Platform {

// The version of Kivra, as the build's project version gives it (1.10.0).
std::string_view KivraVersion();

// When the only argument is exactly --help or --version, writes the usage
// text, or the name and the version on one line, to standard output and
// gives the exit status: 0, or 1 when the text could not be written whole.
// Gives -1 for any other arguments, having written nothing.
int AnswerHelpOrVersion(int argc, char** argv, std::string_view name, std::string_view usage);

// The usage text on standard error, for arguments a program refuses.
void WriteUsageError(std::string_view usage);

}  // namespace Platform
