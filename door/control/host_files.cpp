// The host BBS's files. Only the first record of each is read.
#include "door/control/host_files.h"

#include "door/state/host_paths.h"
#include "platform/files.h"
#include "platform/files_calls.h"

namespace {

std::uint16_t Le16At(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The first record of a host file; false when the open fails (a folder, a
// FIFO, a read-only file count as missing too: platform/files.h). A file
// shorter than one record is a read past the end (run-time error 100).
bool ReadFirstRecord(const std::string& path, unsigned char* record, std::size_t size) {
    // Read before the door knows where Users.Bbs is: a held call here is
    // not one the share-stall notice may put down to Users.Bbs.
    const Platform::OtherFileCalls notUsersBbs;
    std::string real = Platform::ResolveCaseInsensitive(path);
    int fd = Platform::OpenReadWrite(real);
    if (fd < 0) return false;
    Platform::ReadExact(fd, record, size, real);
    Platform::CloseFile(fd, real);
    return true;
}

}  // namespace

bool ReadExitInfo(ExitInfoRecord& info) {
    unsigned char record[kExitInfoRecordSize];
    // A read-only drop file is no caller, whoever runs the door: the sysop
    // who marks it so gets the console alone, with root's rights or not.
    if (!ReadFirstRecord("ExitInfo.Bbs", record, sizeof record)) return false;
    info.FirstWord = Le16At(record);
    info.CallerSecurity = Le16At(record + 373);
    return true;
}

bool ReadConfig(std::string& systemPath) {
    unsigned char record[kConfigRecordSize];
    if (!ReadFirstRecord(ConfigRaPath(), record, sizeof record)) return false;
    // The whole text is taken, whatever its length byte says; a length of
    // 255 still ends inside the record (995 + 1 + 255 < 2572).
    std::size_t length = record[995];
    systemPath.assign(reinterpret_cast<const char*>(record + 996), length);
    return true;
}
