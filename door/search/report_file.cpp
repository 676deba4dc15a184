// The buffered report stream over the platform's checked file operations.
#include "door/search/report_file.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"

namespace {

// A report of every user of a large file is megabytes: 64 KiB a write
// keeps the calls few without holding much.
constexpr std::size_t kBufferBytes = 65536;

void Flush(ReportFile& file) {
    if (file.used == 0) return;
    Platform::WriteAll(file.fd, file.buffer.data(), file.used, file.path);
    file.used = 0;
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
    if (file.used + most > file.buffer.size()) Flush(file);
    return file.buffer.data() + file.used;
}

void ReportTook(ReportFile& file, std::size_t used) { file.used += used; }

void PutReportText(ReportFile& file, std::string_view text) {
    while (!text.empty()) {
        const std::size_t piece = std::min(text.size(), kBufferBytes);
        std::memcpy(ReportRoom(file, piece), text.data(), piece);
        ReportTook(file, piece);
        text.remove_prefix(piece);
    }
}

void CloseReportFile(ReportFile& file) {
    Flush(file);
    Platform::PutReplacementInPlaceChecked(file.fd, file.newPath, file.path);
    file.fd = -1;
}
