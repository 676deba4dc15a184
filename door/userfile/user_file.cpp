// Users.Bbs. Invariants kept here: a record is written only where it was
// read, or appended at the end for a new user; the 158 bytes go between
// file and memory unchanged, so bytes the door does not interpret survive.
#include "door/userfile/user_file.h"

#include "door/state/door_state.h"
#include "door/userfile/user_scan.h"
#include "platform/files.h"

std::string UserFilePath() {
    return Platform::ResolveCaseInsensitive(Door.SystemPath + "Users.Bbs");
}

namespace {

std::int32_t RecordsIn(int fd, const std::string& path) {
    // A partial record at the end does not count; files beyond the 16-bit
    // record numbers are outside what the door handles.
    return static_cast<std::int32_t>(Platform::FileSize(fd, path) / kUserRecordSize);
}

std::uint64_t OffsetOf(std::int32_t n) {
    return static_cast<std::uint64_t>(n) * kUserRecordSize;
}

}  // namespace

bool ReadUser(UserRecord& record, std::int32_t& n) {
    if (UserScanActive()) {
        UserScanRead(record, n);
        return true;
    }
    std::string path = UserFilePath();
    int fd = Platform::OpenReadWrite(path);
    if (fd < 0) return false;
    std::int32_t size = RecordsIn(fd, path);
    if (n >= size) n = 0;
    if (n < 0) n = size - 1;
    // An empty file leaves n at -1 or 0: the read fails past the end (100).
    if (n < 0) n = 0;
    Platform::SeekTo(fd, OffsetOf(n), path);
    Platform::ReadExact(fd, &record, sizeof record, path);
    Platform::CloseFile(fd, path);
    return true;
}

bool WriteUser(const UserRecord& record, std::int32_t n) {
    std::string path = UserFilePath();
    int fd = Platform::OpenReadWrite(path);
    if (fd < 0) return false;
    Platform::SeekTo(fd, OffsetOf(n), path);
    Platform::WriteAll(fd, &record, sizeof record, path);
    Platform::CloseFile(fd, path);
    if (UserScanActive()) UserScanForget();
    return true;
}

std::int32_t UserFileRecords() {
    if (UserScanActive()) return UserScanRecords();
    std::string path = UserFilePath();
    int fd = Platform::OpenReadWriteChecked(path);
    std::int32_t size = RecordsIn(fd, path);
    Platform::CloseFile(fd, path);
    return size;
}

void CountUsers() {
    Door.LastUserNumber = static_cast<std::uint16_t>(UserFileRecords() - 1);
}

bool IsPermitted(const UserRecord& record) {
    return record.Security.Get() <= Door.CallerSecurity;
}
