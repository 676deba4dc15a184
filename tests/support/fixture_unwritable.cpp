/*
 * Clears the file's write bits and, when running with effective user id 0, also sets its immutable
 * flag, then tries an open to see that writing is really refused.
 */
#include "tests/support/fixture_unwritable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Fixtures {

namespace {
bool SetImmutable(const std::string& path, bool on) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Starts from the flags just read, so the file's other flags keep their values.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}
}  // namespace

bool MakeUnwritable(const std::string& path) {
    if (chmod(path.c_str(), 0444) != 0) return false;
    if (geteuid() != 0) return true;
    if (!SetImmutable(path, true)) return false;
    int probe = open(path.c_str(), O_RDWR);
    if (probe >= 0) {
        close(probe);
        return false;
    }
    return true;
}

void MakeWritable(const std::string& path) {
    // Has to come first: chmod fails on an immutable file.
    if (geteuid() == 0) SetImmutable(path, false);
    chmod(path.c_str(), 0644);
}

}  // namespace Fixtures
