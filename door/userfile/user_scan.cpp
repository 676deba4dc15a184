// The read-ahead of a scan over Users.Bbs: one descriptor for the command,
// blocks of whole records read when the scan first needs a record in them.
#include "door/userfile/user_scan.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "door/state/host_paths.h"
#include "door/userfile/user_file.h"
#include "platform/files.h"

namespace {

// About 64 KiB a read: few enough calls that a pass over the file costs
// little more than reading it, and a block young enough that a record the
// BBS writes meanwhile is seen by the next block.
constexpr std::int32_t kBlockRecords = 415;
constexpr std::size_t kBlockBytes = kBlockRecords * kUserRecordSize;

struct Scan {
    bool active = false;
    int fd = -1;
    std::string path;
    std::int32_t records = 0;  // whole records, as taken with the block
    std::int32_t first = 0;    // the record number of the block's first record
    std::int32_t count = 0;    // whole records in the block; 0: no block
    std::unique_ptr<unsigned char[]> block;
};

Scan scan;

std::int32_t RecordsNow() { return NumberedRecords(Platform::FileSize(scan.fd, scan.path)); }

// The block from record n on, as far as the file has whole records.
void ReadBlockAt(std::int32_t n) {
    Platform::SeekTo(scan.fd, UserRecordOffset(n), scan.path);
    std::size_t want = kBlockBytes;
    if (scan.records > n)
        want = std::min(want, static_cast<std::size_t>(scan.records - n) * kUserRecordSize);
    std::size_t got = 0;
    while (got < want) {
        std::size_t more =
            Platform::ReadSome(scan.fd, scan.block.get() + got, want - got, scan.path);
        if (more == 0) break;
        got += more;
    }
    scan.first = n;
    scan.count = static_cast<std::int32_t>(got / kUserRecordSize);
}

bool InBlock(std::int32_t n) {
    return scan.count > 0 && n >= scan.first && n < scan.first + scan.count;
}

}  // namespace

void BeginUserScan() {
    EndUserScan();
    std::string path;
    const int fd = OpenUserFile(path);
    if (fd < 0) return;
    scan.active = true;
    scan.fd = fd;
    scan.path = path;
    scan.block = std::make_unique_for_overwrite<unsigned char[]>(kBlockBytes);
    scan.records = RecordsNow();
    scan.count = 0;
}

void EndUserScan() {
    if (!scan.active) return;
    int fd = scan.fd;
    std::string path = scan.path;
    scan = Scan{};
    Platform::CloseFile(fd, path);
}

bool UserScanActive() { return scan.active; }

void UserScanRead(UserRecord& record, std::int32_t& n) {
    if (!InBlock(n)) {
        scan.records = RecordsNow();
        if (n >= scan.records) n = 0;
        if (n < 0) n = scan.records - 1;
        if (n < 0) n = 0;
        // A scan that steps back ("<" over records it may not show) gets
        // the block that ends at n, one that steps on the block from n on.
        bool back = scan.count > 0 && n == scan.first - 1;
        ReadBlockAt(back ? std::max(0, n - kBlockRecords + 1) : n);
        if (!InBlock(n)) ReadBlockAt(n);  // the file shrank meanwhile
        if (scan.count == 0) {
            // Nothing whole at n (an empty or shortened file): the read that
            // fails past the end, with the error it has without a scan.
            Platform::SeekTo(scan.fd, UserRecordOffset(n), scan.path);
            Platform::ReadExact(scan.fd, &record, sizeof record, scan.path);
            return;
        }
    }
    std::memcpy(&record, scan.block.get() + UserRecordOffset(n - scan.first), sizeof record);
}

std::int32_t UserScanRecords() { return scan.records; }

void UserScanForget() {
    scan.count = 0;
    scan.records = RecordsNow();
}
