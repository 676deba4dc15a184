// A BBS node beside the door, for the tests of the door on a live BBS: it
// writes Users.Bbs the way a node program does, under the same POSIX
// byte-range locks the door takes (a record's 158 bytes for an update, the
// end of the file for an append, the whole file for a pack), each lock held
// only for its one write.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "door/record/user_record.h"

namespace BbsNode {

inline int Open(const std::string& path) { return open(path.c_str(), O_RDWR | O_CLOEXEC); }

// Waits for the lock: the door never holds one for longer than a write.
inline bool Lock(int fd, short type, off_t start, off_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    return fcntl(fd, F_OFD_SETLKW, &fl) == 0;
}

// The file's size as the server answers this call. Not lseek(SEEK_END): on
// FUSE it gives the client's own copy of the size, which any other answer
// on that mount may have set back to an older size, so that an append
// under the lock lands on what another machine appended just before.
inline off_t SizeOf(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 ? st.st_size : 0;
}

// A new user at the end of the file; gives its record number, or -1 where
// a call failed (a share that lost its server): nothing is written without
// the lock or at an end the share did not answer.
inline std::int32_t Append(const std::string& path, const UserRecord& record) {
    const int fd = Open(path);
    if (fd < 0) return -1;
    struct stat st {};
    bool whole = fstat(fd, &st) == 0;
    const off_t start = st.st_size / 158 * 158;
    if (whole && Lock(fd, F_WRLCK, start, 0)) {
        const off_t at = fstat(fd, &st) == 0 ? st.st_size / 158 * 158 : -1;
        whole = at >= 0 && pwrite(fd, &record, sizeof record, at) == static_cast<ssize_t>(sizeof record);
        Lock(fd, F_UNLCK, start, 0);
        close(fd);
        return whole ? static_cast<std::int32_t>(at / 158) : -1;
    }
    close(fd);
    return -1;
}

// A log-off: record n read, changed and written under the record's lock.
// False when the file has no record n or a call failed.
inline bool Update(const std::string& path, std::int32_t n, const std::function<void(UserRecord&)>& change) {
    const int fd = Open(path);
    if (fd < 0) return false;
    const off_t at = static_cast<off_t>(n) * 158;
    if (!Lock(fd, F_WRLCK, at, 158)) {
        close(fd);
        return false;
    }
    UserRecord r;
    bool ok = pread(fd, &r, sizeof r, at) == static_cast<ssize_t>(sizeof r);
    if (ok) {
        change(r);
        ok = pwrite(fd, &r, sizeof r, at) == static_cast<ssize_t>(sizeof r);
    }
    Lock(fd, F_UNLCK, at, 158);
    close(fd);
    return ok;
}

inline std::vector<UserRecord> ReadAll(int fd) {
    std::vector<UserRecord> users(static_cast<std::size_t>(SizeOf(fd) / 158));
    if (!users.empty()) {
        const ssize_t got = pread(fd, users.data(), users.size() * 158, 0);
        users.resize(got < 0 ? 0 : static_cast<std::size_t>(got) / 158);
    }
    return users;
}

// A maintenance run: the records kept, in order, the file cut to them, all
// under a lock of the whole file.
inline void Pack(const std::string& path, const std::function<bool(const UserRecord&)>& keep) {
    const int fd = Open(path);
    if (fd < 0) return;
    Lock(fd, F_WRLCK, 0, 0);
    std::vector<UserRecord> kept;
    for (const UserRecord& r : ReadAll(fd))
        if (keep(r)) kept.push_back(r);
    if (!kept.empty() && pwrite(fd, kept.data(), kept.size() * 158, 0) < 0) kept.clear();
    if (ftruncate(fd, static_cast<off_t>(kept.size() * 158)) != 0) {}
    Lock(fd, F_UNLCK, 0, 0);
    close(fd);
}

inline void Truncate(const std::string& path, std::int32_t records) { Pack(path, [&records](const UserRecord&) { return records-- > 0; }); }

}  // namespace BbsNode
