/*
 * Builds the paths of Config.Ra and Users.Bbs, and keeps the spelling found on disk for the latter
 * until ForgetUserFilePath or a changed SystemPath calls for a new search.
 */
#include "door/state/host_paths.h"

#include "door/state/door_state.h"
#include "platform/files.h"

std::string ConfigRaPath() {
    std::string dir = Platform::GetEnvironment("RA");
    // A DOS-style trailing backslash also ends the directory.
    if (dir.empty() || (dir.back() != '/' && dir.back() != '\\')) dir += '/';
    // An empty RA gives "/Config.Ra".
    return dir + "Config.Ra";
}

std::string UsersBbsPath() { return Door.SystemPath + "Users.Bbs"; }

namespace {

std::string keptFor, keptName;

}  // namespace

std::string UserFilePath() {
    const std::string named = UsersBbsPath();
    if (keptName.empty() || keptFor != named) {
        keptName = Platform::ResolveCaseInsensitive(named);
        keptFor = named;
    }
    return keptName;
}

void ForgetUserFilePath() { keptName.clear(); }

std::string ConfigPathToFileName(const std::string& field) {
    // Cut before trimming, so blanks the cut leaves at the end go too.
    std::string name = field.substr(0, 79);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}
