#include "platform/write_now.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>

namespace Platform {

// A regular file never waits; a socket takes MSG_DONTWAIT on each send; a
// descriptor already non-blocking is used as it is. A terminal or a pipe
// that blocks is opened a second time through /proc, non-blocking: that is
// a file description of its own, whose flags nobody else shares.
NowWriter NowWriterFor(int fd) {
    NowWriter w;
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return w;
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1) return w;
    if (S_ISSOCK(st.st_mode)) {
        w.fd = fd;
        w.socket = true;
    } else if (S_ISREG(st.st_mode) || (flags & O_NONBLOCK)) {
        w.fd = fd;
    } else if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        w.fd = open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        w.owned = w.fd >= 0;
    }
    return w;
}

void NowWriterClose(NowWriter& writer) {
    if (writer.owned) close(writer.fd);
    writer = NowWriter();
}

namespace {

ssize_t Once(const NowWriter& writer, std::string_view bytes) {
    if (writer.socket)
        return send(writer.fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    return write(writer.fd, bytes.data(), bytes.size());
}

}  // namespace

std::size_t WriteNow(const NowWriter& writer, std::string_view bytes) {
    if (writer.fd < 0 || bytes.empty()) return 0;
    ssize_t n;
    do n = Once(writer, bytes);
    while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace Platform
