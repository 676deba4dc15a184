// A copy of the door whose info and macro paths are patched in as setup
// writes them (80 characters, blank-padded), for the end-to-end tests of
// the M and X commands, and the descriptors a running door holds.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "common/config_layout.h"
#include "tests/support/fixtures.h"

namespace ExtrasE2e {

inline std::string PatchedDoor(const Fixtures::BbsFolder& bbs, const std::string& infoPath,
                               const std::string& macroPath) {
    std::string exe = Fixtures::ReadFileBytes(KIVRA_EXE);
    auto patch = [&](std::size_t offset, std::string path) {
        path.resize(ConfigLayout::kPathWritten, ' ');
        exe.replace(offset, path.size(), path);
    };
    patch(ConfigLayout::InfoPathOffset(), infoPath);
    patch(ConfigLayout::MacroPathOffset(), macroPath);
    std::string door = bbs.Path("Kivra.exe");
    Fixtures::WriteFileBytes(door, exe);
    chmod(door.c_str(), 0755);
    return door;
}

inline int OpenDescriptors(int pid) {
    int n = 0;
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!dir) return -1;
    while (readdir(dir)) ++n;
    closedir(dir);
    return n;
}

}  // namespace ExtrasE2e
