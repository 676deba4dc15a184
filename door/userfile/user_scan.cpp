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

// The first block of a scan is about 64 KiB: a move reads one block, and on
// a share every byte of it crosses the network. A scan that goes on to
// further blocks doubles them up to about 256 KiB, so that a pass over the
// whole file makes few calls (each block also takes the size of the file
// anew), and a block stays young enough that a record the BBS writes
// meanwhile is seen by the next block.
constexpr std::int32_t kFirstBlockRecords = 415;
constexpr std::int32_t kMostBlockRecords = 4 * kFirstBlockRecords;
constexpr std::size_t kMostBlockBytes = kMostBlockRecords * kUserRecordSize;

// A record is served where its block holds it: its fields are all bytes,
// so it may stand at any address.
static_assert(alignof(UserRecord) == 1);

struct Scan {
    bool active = false;
    int fd = -1;
    std::string path;
    std::int32_t records = 0;                // whole records, as taken with the block
    std::int32_t first = 0;                  // the record number of the block's first record
    std::int32_t count = 0;                  // whole records in the block; 0: no block
    std::int32_t size = kFirstBlockRecords;  // records the next block reads
    bool sized = false;                      // records taken just now, for the first block
    unsigned char* block = nullptr;
};

Scan scan;

// One buffer for every scan, taken once at the largest block: the pages of
// it that no block reached are never touched, and no scan allocates.
unsigned char* BlockBuffer() {
    static const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kMostBlockBytes);
    return buffer.get();
}

std::int32_t RecordsNow() { return NumberedRecords(Platform::FileSize(scan.fd, scan.path)); }

// The block from record n on, as far as the file has whole records: one
// read where the file holds them all.
void ReadBlockAt(std::int32_t n) {
    std::size_t want = static_cast<std::size_t>(scan.size) * kUserRecordSize;
    if (scan.records > n)
        want = std::min(want, static_cast<std::size_t>(scan.records - n) * kUserRecordSize);
    ReadFreshFromKept(UserRecordOffset(n), want);
    const std::size_t got =
        Platform::ReadUpToAt(scan.fd, scan.block, want, UserRecordOffset(n), scan.path);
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
    std::uint64_t size = 0;
    const int fd = UserFileNow(path, size);
    if (fd < 0) return;
    scan.active = true;
    scan.fd = fd;
    scan.path = path;
    scan.block = BlockBuffer();
    scan.records = NumberedRecords(size);
    scan.sized = true;
    scan.count = 0;
}

// The descriptor is the one Users.Bbs keeps open (door/userfile/user_file.h).
void EndUserScan() { scan = Scan{}; }

bool UserScanActive() { return scan.active; }

std::int32_t UserScanHeld(std::int32_t& n, const UserRecord*& first) {
    if (!InBlock(n)) {
        if (!scan.sized) scan.records = RecordsNow();
        scan.sized = false;
        if (n >= scan.records) n = 0;
        if (n < 0) n = scan.records - 1;
        if (n < 0) n = 0;
        // A scan that steps back ("<" over records it may not show) gets
        // the block that ends at n, one that steps on the block from n on.
        bool back = scan.count > 0 && n == scan.first - 1;
        if (scan.count > 0) scan.size = std::min(2 * scan.size, kMostBlockRecords);
        ReadBlockAt(back ? std::max(0, n - scan.size + 1) : n);
        if (!InBlock(n)) ReadBlockAt(n);  // the file shrank meanwhile
        if (scan.count == 0) return 0;
    }
    first = reinterpret_cast<const UserRecord*>(scan.block + UserRecordOffset(n - scan.first));
    return scan.first + scan.count - n;
}

void UserScanRead(UserRecord& record, std::int32_t& n) {
    if (const UserRecord* held = nullptr; UserScanHeld(n, held) > 0) {
        std::memcpy(&record, held, sizeof record);
        return;
    }
    // Nothing whole at n (an empty or shortened file): the read that fails
    // past the end, with the error it has without a scan.
    Platform::SeekTo(scan.fd, UserRecordOffset(n), scan.path);
    Platform::ReadExact(scan.fd, &record, sizeof record, scan.path);
}

std::int32_t UserScanRecords() { return scan.records; }

void UserScanForget() {
    scan.count = 0;
    scan.records = RecordsNow();
    scan.sized = true;
}
