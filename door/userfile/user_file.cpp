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

std::int32_t RecordsIn(int fd, const std::string& path) {
    return NumberedRecords(Platform::FileSize(fd, path));
}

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

int OpenUserFile(std::string& path) {
    const auto open = Door.ViewOnly ? Platform::OpenReadOnly : Platform::OpenReadWrite;
    path = UserFilePath();
    int fd = open(path);
    if (fd >= 0) return fd;
    ForgetUserFilePath();
    const std::string again = UserFilePath();
    if (again == path) return -1;
    path = again;
    return open(path);
}

int OpenUserFileChecked(std::string& path) {
    const int fd = OpenUserFile(path);
    if (fd >= 0) return fd;
    return Door.ViewOnly ? Platform::OpenReadOnlyChecked(path)
                         : Platform::OpenReadWriteChecked(path);
}

bool ReadUser(UserRecord& record, std::int32_t& n) {
    if (UserScanActive()) {
        UserScanRead(record, n);
        KeepAsRead(record, n);
        return true;
    }
    std::string path;
    const int fd = OpenUserFile(path);
    if (fd < 0) return false;
    std::int32_t size = RecordsIn(fd, path);
    if (n >= size) n = 0;
    if (n < 0) n = size - 1;
    // An empty file leaves n at -1 or 0: the read fails past the end (100).
    if (n < 0) n = 0;
    Platform::ReadExactAt(fd, &record, sizeof record,
                          static_cast<std::uint64_t>(n) * kUserRecordSize, path);
    Platform::CloseFile(fd, path);
    KeepAsRead(record, n);
    return true;
}

std::int32_t UserFileRecords() {
    if (UserScanActive()) return UserScanRecords();
    std::string path;
    const int fd = OpenUserFileChecked(path);
    std::int32_t size = RecordsIn(fd, path);
    Platform::CloseFile(fd, path);
    return size;
}

void CountUsers() { Door.LastUserNumber = static_cast<std::uint16_t>(UserFileRecords() - 1); }

bool IsPermitted(const UserRecord& record) { return IsPermittedFor(record, Door.CallerSecurity); }
