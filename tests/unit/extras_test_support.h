// Shared set-up of the macro, info and privacy tests: the form tests' caller
// and colours, and text files named by a path field as the configuration
// block holds it (91 characters, blank-padded).
#pragma once

#include <dirent.h>

#include <string>

#include "tests/unit/form_test_support.h"

namespace ExtrasTest {

inline std::string PathField(const std::string& path) {
    std::string field = path;
    field.resize(91, ' ');
    return field;
}

inline int OpenDescriptors() {
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (readdir(dir)) ++n;
    closedir(dir);
    return n;
}

// The message line cleared on the caller's side.
inline const std::string kClearMessageLine = "\x1b[22;1f\x1b[K\r\n";

}  // namespace ExtrasTest
