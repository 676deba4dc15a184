// Reading Users.Bbs. The 158 bytes go from file to memory unchanged, so
// bytes the door does not interpret survive; what is written back is the
// business of door/userfile/write_back.cpp.
#include "door/userfile/user_file.h"

#include "door/record/permission.h"
#include "door/state/door_state.h"
#include "door/userfile/kept_user.h"
#include "door/userfile/user_scan.h"
#include "platform/files.h"

namespace {

bool tooManySeen = false;
bool tooManyTold = false;

}  // namespace

// Records past the limit are never read, written or counted: the file as the
// door sees it ends at record 65,535, so no number and no count wraps.
std::int32_t NumberedRecords(std::uint64_t size) {
    // A partial record at the end does not count.
    const std::uint64_t whole = size / kUserRecordSize;
    if (whole <= static_cast<std::uint64_t>(kMostUsers)) return static_cast<std::int32_t>(whole);
    tooManySeen = true;
    return kMostUsers;
}

bool TakeTooManyUsersNews() {
    if (!tooManySeen || tooManyTold) return false;
    tooManyTold = true;
    return true;
}

bool TooManyUsersSeen() { return tooManySeen; }

namespace {

// The folder of Users.Bbs, held open for the run: the file's name is looked
// up in it in one step, where a path is looked up component by component,
// each a round trip on a share (and the check under a write-back's lock
// keeps other nodes waiting while it is made).
struct Folder {
    std::string path;  // the user file's path the folder was opened for
    int fd = -1;
    std::string name;  // the file's name in it
};

Folder folder;

void KeepFolderOf(const std::string& path) {
    if (folder.fd >= 0 && folder.path == path) return;
    Platform::CloseFolder(folder.fd);
    const std::size_t slash = path.find_last_of('/');
    folder.path = path;
    folder.fd = Platform::OpenFolder(slash == std::string::npos ? "" : path.substr(0, slash + 1));
    folder.name = slash == std::string::npos ? path : path.substr(slash + 1);
}

int OpenInFolder(const std::string& path) {
    KeepFolderOf(path);
    if (folder.fd < 0) return -1;
    return Door.ViewOnly ? Platform::OpenReadOnlyIn(folder.fd, folder.name)
                         : Platform::OpenReadWriteIn(folder.fd, folder.name);
}

}  // namespace

int OpenUserFile(std::string& path) {
    path = UserFilePath();
    int fd = OpenInFolder(path);
    if (fd >= 0) return fd;
    // The kept name, or the folder, no longer opens: both are looked for anew.
    ForgetUserFilePath();
    Platform::CloseFolder(folder.fd);
    folder = Folder{};
    path = UserFilePath();
    return OpenInFolder(path);
}

bool UserFileStillIs(const Platform::FileIdentity& identity, std::uint64_t* size) {
    return folder.fd >= 0 &&
           Platform::IsFileIn(identity, folder.fd, folder.name, size, !Door.ViewOnly);
}

namespace {

// The descriptor kept from step to step, and what it was opened as.
struct KeptFile {
    std::string path;
    int fd = -1;
    bool viewOnly = false;
    bool cacheMayBeStale = false;
    Platform::FileIdentity identity;
};

KeptFile keptFile;

bool KeptIsFor(const std::string& path) {
    return keptFile.fd >= 0 && keptFile.path == path && keptFile.viewOnly == Door.ViewOnly;
}

int OpenKept(std::string& path) {
    DropKeptUserFile();
    const int fd = OpenUserFile(path);
    if (fd < 0) return -1;
    keptFile.identity = Platform::IdentityOf(fd, path);
    keptFile.path = path;
    keptFile.fd = fd;
    keptFile.viewOnly = Door.ViewOnly;
    keptFile.cacheMayBeStale = Platform::CacheMayBeStale(fd);
    return fd;
}

}  // namespace

void DropKeptUserFile() {
    if (keptFile.fd < 0) return;
    const KeptFile was = keptFile;
    keptFile = KeptFile{};
    // Whatever was written through it was made sure of by its write-back.
    Platform::CloseFile(was.fd, was.path);
}

void ReadFreshFromKept(std::uint64_t offset, std::uint64_t count) {
    if (keptFile.fd >= 0 && keptFile.cacheMayBeStale)
        Platform::DropCachedBytes(keptFile.fd, offset, count);
}

int KeptUserFile(std::string& path, Platform::FileIdentity& identity) {
    path = UserFilePath();
    if (!KeptIsFor(path) && OpenKept(path) < 0) return -1;
    path = keptFile.path;
    identity = keptFile.identity;
    return keptFile.fd;
}

int UserFileNow(std::string& path, std::uint64_t& size) {
    path = UserFilePath();
    if (KeptIsFor(path) && UserFileStillIs(keptFile.identity, &size)) return keptFile.fd;
    const int fd = OpenKept(path);
    if (fd >= 0) size = Platform::FileSize(fd, path);
    return fd;
}

int UserFileNowChecked(std::string& path, std::uint64_t& size) {
    const int fd = UserFileNow(path, size);
    if (fd >= 0) return fd;
    // The open fails again, now as an I/O error with the system's reason.
    return Door.ViewOnly ? Platform::OpenReadOnlyChecked(path)
                         : Platform::OpenReadWriteChecked(path);
}

namespace {

// ReadUser's read, not kept.
bool ReadRecord(UserRecord& record, std::int32_t& n) {
    if (UserScanActive()) {
        UserScanRead(record, n);
        return true;
    }
    std::string path;
    std::uint64_t bytes = 0;
    const int fd = UserFileNow(path, bytes);
    if (fd < 0) return false;
    std::int32_t size = NumberedRecords(bytes);
    if (n >= size) n = 0;
    if (n < 0) n = size - 1;
    // An empty file leaves n at -1 or 0: the read fails past the end (100).
    if (n < 0) n = 0;
    ReadFreshFromKept(UserRecordOffset(n), sizeof record);
    Platform::ReadExactAt(fd, &record, sizeof record,
                          static_cast<std::uint64_t>(n) * kUserRecordSize, path);
    return true;
}

}  // namespace

bool ReadUser(UserRecord& record, std::int32_t& n) {
    if (!ReadRecord(record, n)) return false;
    KeepAsRead(record, n);
    return true;
}

std::int32_t PassUsers(std::int32_t& n, const UserRecord*& first) {
    if (UserScanActive())
        if (const std::int32_t held = UserScanHeld(n, first); held > 0) return held;
    static UserRecord record;
    if (!ReadRecord(record, n)) return 0;
    first = &record;
    return 1;
}

std::int32_t UserFileRecords() {
    if (UserScanActive()) return UserScanRecords();
    std::string path;
    std::uint64_t size = 0;
    UserFileNowChecked(path, size);
    return NumberedRecords(size);
}

void CountUsers() { Door.LastUserNumber = static_cast<std::uint16_t>(UserFileRecords() - 1); }

bool IsPermitted(const UserRecord& record) { return IsPermittedFor(record, Door.CallerSecurity); }
