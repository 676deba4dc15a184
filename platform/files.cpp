// File operations over POSIX descriptors, with the run-time I/O error exit
// for every failure the door does not test itself.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "platform/files_append.h"
#include "platform/files_calls.h"
#include "platform/process.h"

namespace Platform {

namespace {

const char* OpName(IoOp op) {
    switch (op) {
        case IoOp::Open: return "open";
        case IoOp::Create: return "create";
        case IoOp::Read: return "read";
        case IoOp::Write: return "write";
        case IoOp::Seek: return "seek";
        case IoOp::Size: return "size";
        case IoOp::Close: return "close";
        case IoOp::Rename: return "rename";
    }
    return "?";
}

[[noreturn]] void FailOs(IoOp op, const std::string& path, int osError) {
    RuntimeIoError(IoErrorNumber(op, osError), op, path, std::strerror(osError));
}

// One write at offset, made again only when a signal came before it wrote
// anything: a step that must be whole is never split into two writes.
ssize_t WriteOnceAt(int fd, const void* data, std::size_t count, std::uint64_t offset) {
    const CallWatch call(CallKind::Descriptor);
    ssize_t n;
    do n = pwrite(fd, data, count, static_cast<off_t>(offset));
    while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace

// The numbers follow the DOS run-time errors a sysop knows from such tools:
// 2 file not found, 3 path not found, 4 too many open files, 5 access
// denied, 6 invalid handle, 100 disk read error, 101 disk write error.
// An OS error with no DOS counterpart takes the number of its operation's
// kind: 100 for reads, 101 for writes, 5 for opens, 6 for the rest.
// clang-format off
int IoErrorNumber(IoOp op, int osError) {
    switch (osError) {
        case ENOENT: return 2;
        case ENOTDIR: case ENAMETOOLONG: case ELOOP: return 3;
        case EMFILE: case ENFILE: return 4;
        case EACCES: case EPERM: case EROFS: case EISDIR: case ETXTBSY: return 5;
        case EBADF: return 6;
        case ENOSPC: case EDQUOT: case EFBIG: return kIoShortWrite;
        default: break;
    }
    switch (op) {
        case IoOp::Read: return kIoReadPastEnd;
        case IoOp::Write: return kIoShortWrite;
        case IoOp::Open: case IoOp::Create: case IoOp::Rename: return 5;
        default: return 6;
    }
}
// clang-format on

void RuntimeIoError(int number, IoOp op, std::string_view path, std::string_view reason) {
    std::string line = "Runtime error " + std::to_string(number) + ": " + OpName(op) + " of " +
                       std::string(path) + " failed: " + std::string(reason);
    ReportLocal(line);
    ExitProgram(number);
}

std::string ResolveCaseInsensitive(const std::string& path) {
    {
        const CallWatch call(CallKind::PathLookup);
        if (access(path.c_str(), F_OK) == 0) return path;
    }
    std::size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return path;
    std::string found;
    {
        const CallWatch call(CallKind::PathLookup);
        DIR* d = opendir(dir.c_str());
        if (!d) return path;
        while (dirent* e = readdir(d)) {
            if (strcasecmp(e->d_name, name.c_str()) == 0) {
                found = e->d_name;
                break;
            }
        }
        closedir(d);
    }
    if (found.empty()) return path;
    return slash == std::string::npos ? found : dir + found;
}

namespace {

std::string lastOpenFailure;

// What OpenRegular answers for a file that opened but is no regular file.
constexpr int kNotRegular = -1;

// 0 when the open may keep the descriptor, else why not. The status flags
// set drop O_NONBLOCK (O_CLOEXEC is no status flag, and stays).
int Refusal(int fd, int flags) {
    struct stat st;
    if (const CallWatch call(CallKind::Descriptor); fstat(fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return kNotRegular;
    if ((flags & O_ACCMODE) != O_RDONLY && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    if (const CallWatch call(CallKind::Descriptor); fcntl(fd, F_SETFL, flags) != 0) return errno;
    return 0;
}

// Opens without blocking, so that a FIFO or a device never holds the door in
// the open or in its first read, and keeps only a regular file, which then
// blocks as a file does. A file no one may write is refused for writing
// whoever runs the door: for root too, as the read-only mark it stands for.
// -1 with the OS error (or kNotRegular) when the file is refused.
int OpenRegular(int folder, const std::string& path, int flags, int& error) {
    int fd;
    {
        const CallWatch call(CallKind::PathLookup);
        do fd = openat(folder, path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        error = errno;
    }
    if (fd < 0) return -1;
    error = Refusal(fd, flags);
    if (error == 0) return fd;
    const CallWatch call(CallKind::Descriptor);
    close(fd);
    return -1;
}

std::string OpenFailureText(int error) {
    return error == kNotRegular ? "not a regular file" : std::strerror(error);
}

int OpenTested(int folder, const std::string& path, int flags) {
    int error = 0;
    const int fd = OpenRegular(folder, path, flags, error);
    lastOpenFailure = fd < 0 ? OpenFailureText(error) : "";
    return fd;
}

}  // namespace

int OpenReadWrite(const std::string& path) { return OpenTested(AT_FDCWD, path, O_RDWR); }

int OpenFolder(const std::string& path) {
    const CallWatch call(CallKind::PathLookup);
    int fd;
    do fd = open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

void CloseFolder(int folder) {
    if (folder >= 0) close(folder);
}

int OpenReadWriteIn(int folder, const std::string& name) {
    return OpenTested(folder, name, O_RDWR);
}

int OpenReadOnlyIn(int folder, const std::string& name) {
    return OpenTested(folder, name, O_RDONLY);
}

int OpenReadOnly(const std::string& path) { return OpenTested(AT_FDCWD, path, O_RDONLY); }

const std::string& LastOpenFailure() { return lastOpenFailure; }

bool HasNoWritePermission(int fd) {
    struct stat st;
    const CallWatch call(CallKind::Descriptor);
    return fstat(fd, &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

namespace {

int OpenRegularChecked(const std::string& path, int flags) {
    std::string real = ResolveCaseInsensitive(path);
    int error = 0;
    const int fd = OpenRegular(AT_FDCWD, real, flags, error);
    if (fd < 0)
        RuntimeIoError(IoErrorNumber(IoOp::Open, error), IoOp::Open, real, OpenFailureText(error));
    return fd;
}

}  // namespace

int OpenReadWriteChecked(const std::string& path) { return OpenRegularChecked(path, O_RDWR); }

int OpenReadOnlyChecked(const std::string& path) { return OpenRegularChecked(path, O_RDONLY); }

std::size_t ReadSome(int fd, void* buffer, std::size_t count, const std::string& path) {
    for (;;) {
        ssize_t n;
        {
            const CallWatch call(CallKind::Descriptor);
            n = read(fd, buffer, count);
        }
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        FailOs(IoOp::Read, path, errno);
    }
}

void ReadExact(int fd, void* buffer, std::size_t count, const std::string& path) {
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        std::size_t n = ReadSome(fd, p + done, count - done, path);
        if (n == 0)
            RuntimeIoError(kIoReadPastEnd, IoOp::Read, path, "read past the end of the file");
        done += n;
    }
}

void WriteAll(int fd, const void* data, std::size_t count, const std::string& path) {
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n;
        {
            const CallWatch call(CallKind::Descriptor);
            n = write(fd, p + done, count - done);
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) FailOs(IoOp::Write, path, errno);
        if (n == 0) RuntimeIoError(kIoShortWrite, IoOp::Write, path, "short write");
        done += static_cast<std::size_t>(n);
    }
}

void SeekTo(int fd, std::uint64_t offset, const std::string& path) {
    off_t at;
    {
        const CallWatch call(CallKind::Descriptor);
        at = lseek(fd, static_cast<off_t>(offset), SEEK_SET);
    }
    if (at < 0) FailOs(IoOp::Seek, path, errno);
}

void ReadExactAt(int fd, void* buffer, std::size_t count, std::uint64_t offset,
                 const std::string& path) {
    if (ReadUpToAt(fd, buffer, count, offset, path) < count)
        RuntimeIoError(kIoReadPastEnd, IoOp::Read, path, "read past the end of the file");
}

void WriteAllAt(int fd, const void* data, std::size_t count, std::uint64_t offset,
                const std::string& path) {
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n;
        {
            const CallWatch call(CallKind::Descriptor);
            n = pwrite(fd, p + done, count - done, static_cast<off_t>(offset + done));
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) FailOs(IoOp::Write, path, errno);
        if (n == 0) RuntimeIoError(kIoShortWrite, IoOp::Write, path, "short write");
        done += static_cast<std::size_t>(n);
    }
}

void AppendWholeOrCutBack(int fd, const void* data, std::size_t count, std::uint64_t offset,
                          const void* tail, std::uint64_t sizeBefore, const std::string& path) {
    const ssize_t n = WriteOnceAt(fd, data, count, offset);
    if (n == static_cast<ssize_t>(count)) return;
    // SIGXFSZ is ignored (platform/signals.cpp), so a file-size limit
    // arrives here as EFBIG like a full disk does as ENOSPC.
    const int error = n < 0 ? errno : ENOSPC;
    const std::size_t tailSize = static_cast<std::size_t>(sizeBefore - offset);
    if (n > 0 && tailSize > 0) WriteOnceAt(fd, tail, tailSize, offset);
    {
        const CallWatch call(CallKind::Descriptor);
        while (ftruncate(fd, static_cast<off_t>(sizeBefore)) != 0 && errno == EINTR) continue;
    }
    RuntimeIoError(kIoShortWrite, IoOp::Write, path, std::strerror(error));
}

std::uint64_t FileSize(int fd, const std::string& path) {
    struct stat st;
    int result;
    {
        const CallWatch call(CallKind::Descriptor);
        result = fstat(fd, &st);
    }
    if (result != 0) FailOs(IoOp::Size, path, errno);
    return static_cast<std::uint64_t>(st.st_size);
}

void CloseFile(int fd, const std::string& path) {
    int result;
    {
        const CallWatch call(CallKind::Descriptor);
        result = close(fd);
    }
    if (result != 0 && errno != EINTR) FailOs(IoOp::Close, path, errno);
}

bool CacheMayBeStale(int fd) {
    constexpr long kFuseMagic = 0x65735546;
    struct statfs fs {};
    const CallWatch call(CallKind::Descriptor);
    return fstatfs(fd, &fs) == 0 && static_cast<long>(fs.f_type) == kFuseMagic;
}

void DropCachedBytes(int fd, std::uint64_t offset, std::uint64_t count) {
    const CallWatch call(CallKind::Descriptor);
    posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(count), POSIX_FADV_DONTNEED);
}

void SyncChecked(int fd, const std::string& path) {
    int result;
    {
        const CallWatch call(CallKind::Descriptor);
        do result = fsync(fd);
        while (result != 0 && errno == EINTR);
    }
    if (result != 0 && errno != EINVAL) FailOs(IoOp::Write, path, errno);
}

FileIdentity IdentityOf(int fd, const std::string& path) {
    struct stat st {};
    int result;
    {
        const CallWatch call(CallKind::Descriptor);
        result = fstat(fd, &st);
    }
    if (result != 0) FailOs(IoOp::Size, path, errno);
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool IsFileIn(const FileIdentity& identity, int folder, const std::string& name,
              std::uint64_t* size, bool forWriting) {
    struct stat named {};
    if (const CallWatch call(CallKind::PathLookup); fstatat(folder, name.c_str(), &named, 0) != 0)
        return false;
    if (static_cast<std::uint64_t>(named.st_dev) != identity.device ||
        static_cast<std::uint64_t>(named.st_ino) != identity.inode)
        return false;
    if (forWriting && (named.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    if (size) *size = static_cast<std::uint64_t>(named.st_size);
    return true;
}

std::size_t ReadUpToAt(int fd, void* buffer, std::size_t count, std::uint64_t offset,
                       const std::string& path) {
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n;
        {
            const CallWatch call(CallKind::Descriptor);
            n = pread(fd, p + done, count - done, static_cast<off_t>(offset + done));
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) FailOs(IoOp::Read, path, errno);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::uint64_t FileSizeLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

void WriteWholeOrPutBack(int fd, const void* data, const void* previous, std::size_t count,
                         std::uint64_t offset, const std::string& path) {
    const ssize_t n = WriteOnceAt(fd, data, count, offset);
    if (n == static_cast<ssize_t>(count)) return;
    const int error = n < 0 ? errno : ENOSPC;
    // Overwriting bytes that are there takes no new room, so this write
    // succeeds where the first came up short on a full disk or a quota.
    if (n > 0) WriteOnceAt(fd, previous, static_cast<std::size_t>(n), offset);
    RuntimeIoError(kIoShortWrite, IoOp::Write, path, std::strerror(error));
}

namespace {

// The replacement being written, kept where a signal handler can reach it.
char pendingReplacement[4096];
volatile sig_atomic_t replacementPending = 0;
bool replacementHookAdded = false;

void RemoveReplacementAtEnd() { RemovePendingReplacement(); }

// What may not be replaced: a folder, or a file marked read-only (as the
// door run by another user could not open it for writing either).
void RefuseUnreplaceable(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) FailOs(IoOp::Create, path, EISDIR);
    if (S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        FailOs(IoOp::Create, path, EACCES);
}

mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The old file's owner where allowed, and its permissions, unless the new
// file is to be the owner's alone: a report a sysop keeps private stays
// private, and one that holds passwords is never more than the owner's and
// stays the owner's who wrote it, never the old file's (root's report given
// to whoever owned the old one would hand him every password). A link's
// target lends nothing; with no old file the mode is what a file created
// now would get.
void TakeOverAttributes(int fd, const std::string& path, bool ownerOnly) {
    struct stat st;
    const bool old = lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (old && !ownerOnly && fchown(fd, st.st_uid, st.st_gid) != 0) {
        // Only root may give a file away; the permissions still carry over.
    }
    mode_t mode = 0644 & ~CurrentUmask();
    if (ownerOnly)
        mode = 0600;
    else if (old)
        mode = st.st_mode & 07777;
    fchmod(fd, mode);
}

}  // namespace

void RemovePendingReplacement() {
    if (!replacementPending) return;
    replacementPending = 0;
    unlink(pendingReplacement);
}

int CreateReplacementChecked(const std::string& path, std::string& newPath, bool ownerOnly) {
    RefuseUnreplaceable(path);
    std::size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string base = dir + "." + name + "." + std::to_string(getpid()) + ".";
    for (int attempt = 0;; ++attempt) {
        newPath = base + std::to_string(attempt);
        if (newPath.size() >= sizeof pendingReplacement) FailOs(IoOp::Create, path, ENAMETOOLONG);
        // Owner-only from the start: no other program may open the file
        // before it has its final permissions.
        int fd = open(newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST && attempt < 100) continue;
        if (fd < 0) FailOs(IoOp::Create, path, errno);
        std::memcpy(pendingReplacement, newPath.c_str(), newPath.size() + 1);
        replacementPending = 1;
        if (!replacementHookAdded) {
            AddCleanupHook(RemoveReplacementAtEnd);
            replacementHookAdded = true;
        }
        TakeOverAttributes(fd, path, ownerOnly);
        return fd;
    }
}

// No fsync: the caller waits for the report, which is rebuilt by the next
// "R" and holds nothing that is not in Users.Bbs; a crash of the whole
// system is the one case this leaves to the filesystem.
void PutReplacementInPlaceChecked(int fd, const std::string& newPath, const std::string& path) {
    CloseFile(fd, path);
    if (rename(newPath.c_str(), path.c_str()) != 0) FailOs(IoOp::Rename, path, errno);
    replacementPending = 0;
}

std::string UtcTimestamp() {
    char text[kUtcStampSize];
    FormatUtcStamp(time(nullptr), text);
    return text;
}

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::string GetEnvironment(const char* name) {
    const char* v = getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace Platform
