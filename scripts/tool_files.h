// The files the sysop's tools write (a demo BBS, a node's ExitInfo.Bbs).
// These tools run beside a live BBS, so they never replace a file: every
// file is created new, and a folder that already holds host files is
// refused. Each failure is one line naming the tool, the file and the
// reason, and the tool then ends with status 1.
#pragma once

#include <string>
#include <string_view>

namespace ToolFiles {

// The folder as an absolute path, without "." and ".." parts or a "/" at
// the end.
std::string AbsolutePath(const std::string& folder);

// Makes the folder (an absolute path) and any missing parents; false (after
// a message) when it cannot be made or is not a folder.
bool MakeFolder(const char* tool, const std::string& folder);

// True when the folder holds nothing at all.
bool FolderIsEmpty(const std::string& folder);

// The name of an entry of the folder that is `name` in any letter case (the
// door finds host files so), or empty when there is none.
std::string FindAnyCase(const std::string& folder, std::string_view name);

// Creates the file, which must not exist yet, with the bytes and the mode.
bool CreateFile(const char* tool, const std::string& path, std::string_view bytes,
                unsigned mode = 0644);

// The whole file; false (after a message) when it cannot be read.
bool ReadWholeFile(const char* tool, const std::string& path, std::string& bytes);

// The folder of the running program's own file, links resolved.
std::string OwnFolder();

}  // namespace ToolFiles
