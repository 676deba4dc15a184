// A file a program is about to change in place, opened only when everyone
// would be let write it: a file without any write permission bit is
// refused for root as for any other user, so that marking a file read-only
// protects it whoever runs the program.
#pragma once

#include <string>

namespace Platform {

// Opens path (found in any letter case) for reading and writing. On
// failure gives -1 and sets reason to the system's error text: the open's
// own, "Is a directory" for a folder, and "Permission denied" (EACCES) for
// a file that no one may write.
int OpenWritableFile(const std::string& path, std::string& reason);

// The absolute form of a path relative to the current directory.
std::string AbsolutePath(const std::string& path);

}  // namespace Platform
