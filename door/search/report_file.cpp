// The buffered report stream over the platform's checked file operations.
#include "door/search/report_file.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"

namespace {

// A report of every user of a large file is megabytes: 64 KiB a write
// keeps the calls few without holding much. Every write but the last is
// 64 KiB exactly, so each begins and ends on a page of the file: a write
// that ends inside a page costs the filesystem about half as much again
// (on ext4, 4.4 against 2.9 ms for a report of 5.9 MB). The buffer holds a
// second piece, for what is put together past the first.
constexpr std::size_t kPiece = 65536;
constexpr std::size_t kBufferBytes = 2 * kPiece;

// Writes the whole pieces buffered, or everything at the end, and keeps the
// rest at the buffer's start.
void Flush(ReportFile& file, bool all) {
    const std::size_t out = all ? file.used : file.used / kPiece * kPiece;
    if (out == 0) return;
    Platform::WriteAll(file.fd, file.buffer.data(), out, file.path);
    std::memmove(file.buffer.data(), file.buffer.data() + out, file.used - out);
    file.used -= out;
}

}  // namespace

ReportFile CreateReportFile(const std::string& name, bool holdsPasswords) {
    ReportFile file;
    // An older report spelled REPORT.TXT is the same file to a sysop used to
    // DOS names: it is replaced, not left beside the new one.
    file.path = Platform::ResolveCaseInsensitive(name);
    file.fd = Platform::CreateReplacementChecked(file.path, file.newPath, holdsPasswords);
    return file;
}

char* ReportRoom(ReportFile& file, std::size_t most) {
    if (file.buffer.size() < kBufferBytes) file.buffer.resize(kBufferBytes);
    if (file.used + most > file.buffer.size()) Flush(file, false);
    return file.buffer.data() + file.used;
}

void ReportTook(ReportFile& file, std::size_t used) { file.used += used; }

void PutReportText(ReportFile& file, std::string_view text) {
    while (!text.empty()) {
        const std::size_t piece = std::min(text.size(), kPiece);
        std::memcpy(ReportRoom(file, piece), text.data(), piece);
        ReportTook(file, piece);
        text.remove_prefix(piece);
    }
}

void CloseReportFile(ReportFile& file) {
    Flush(file, true);
    Platform::PutReplacementInPlaceChecked(file.fd, file.newPath, file.path);
    file.fd = -1;
}
