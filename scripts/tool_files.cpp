// The tools' file writing: new files only, every failure said once.
#include "scripts/tool_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

namespace ToolFiles {

namespace fs = std::filesystem;

namespace {

void Say(const char* tool, const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "%s: %s: %s\n", tool, path.c_str(), reason.c_str());
}

// A write may take only part of the bytes, so the view shrinks by what was taken and the loop goes
// on with the rest. A call interrupted by a signal is simply tried again.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

// Works on the text of the path alone, so the folder need not exist and links stay as they are.
// With /bbs as the current directory, "demo/../node/" becomes "/bbs/node/" and the loop then drops
// the last slash; a bare "/" is kept.
std::string AbsolutePath(const std::string& folder) {
    std::error_code ec;
    std::string path = fs::absolute(folder, ec).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool MakeFolder(const char* tool, const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The result of create_directories is false for a folder that already exists too, so only the
    // error code tells a failure.
    if (ec) {
        Say(tool, folder, ec.message());
        return false;
    }
    if (!fs::is_directory(folder, ec)) {
        Say(tool, folder, "not a folder");
        return false;
    }
    return true;
}

bool FolderIsEmpty(const std::string& folder) {
    std::error_code ec;
    return fs::is_empty(folder, ec) && !ec;
}

std::string FindAnyCase(const std::string& folder, std::string_view name) {
    std::error_code ec;
    // A folder that cannot be opened gives an empty iteration, and so the same answer as no match.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        std::string entryName = entry.path().filename().string();
        // The sizes are compared first because strncasecmp looks only at the length of the name:
        // without that, "ExitInfo.Bbs.old" would match "ExitInfo.Bbs".
        if (entryName.size() == name.size() &&
            strncasecmp(entryName.c_str(), name.data(), name.size()) == 0)
            return entryName;
    }
    return "";
}

bool CreateFile(const char* tool, const std::string& path, std::string_view bytes, unsigned mode) {
    // O_EXCL makes the test for an existing file and the creation one step, so a file that appears
    // after a caller's own look is still not overwritten.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        Say(tool, path, std::strerror(errno));
        return false;
    }
    bool written = WriteAll(fd, bytes);
    // Kept now, since close may change errno before the message is made.
    int error = errno;
    // close can report a write error that came late; it counts only when the writes went well, so
    // the first reason is the one told.
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        Say(tool, path, std::strerror(error));
        // The file is this call's own, as O_EXCL proved, so removing the partial file harms
        // nobody's data and lets the tool be run again.
        unlink(path.c_str());
        return false;
    }
    return true;
}

bool ReadWholeFile(const char* tool, const std::string& path, std::string& bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Say(tool, path, std::strerror(errno));
        return false;
    }
    bytes.clear();
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Say(tool, path, std::strerror(errno));
            close(fd);
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
}

std::string OwnFolder() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? "" : self.parent_path().string();
}

}  // namespace ToolFiles
