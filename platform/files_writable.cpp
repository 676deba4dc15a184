// Opening a file to change in place, refused by its permission bits for
// every user alike.
#include "platform/files_writable.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace Platform {

namespace {

int Refuse(int fd, int error, std::string& reason) {
    if (fd >= 0) close(fd);
    reason = std::strerror(error);
    return -1;
}

}  // namespace

int OpenWritableFile(const std::string& path, std::string& reason) {
    int fd = open(ResolveCaseInsensitive(path).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return Refuse(fd, errno, reason);
    // A folder never opens for writing; be explicit all the same.
    struct stat st {};
    if (fstat(fd, &st) != 0) return Refuse(fd, errno, reason);
    if (S_ISDIR(st.st_mode)) return Refuse(fd, EISDIR, reason);
    // Root's open succeeds whatever the permission bits say.
    if (HasNoWritePermission(fd)) return Refuse(fd, EACCES, reason);
    return fd;
}

std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) return path;
    std::string dir = here;
    return dir == "/" ? "/" + path : dir + "/" + path;
}

}  // namespace Platform
