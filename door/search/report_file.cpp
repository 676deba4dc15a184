// The buffered report stream over the platform's checked file operations.
#include "door/search/report_file.h"

#include "platform/files.h"

namespace {

// A report of every user of a large file is megabytes: 64 KiB a write
// keeps the calls few without holding much.
constexpr std::size_t kFlushAt = 65536;

void Flush(ReportFile& file) {
    if (file.buffer.empty()) return;
    Platform::WriteAll(file.fd, file.buffer.data(), file.buffer.size(), file.path);
    file.buffer.clear();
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

void PutReportText(ReportFile& file, std::string_view text) {
    file.buffer.append(text);
    if (file.buffer.size() >= kFlushAt) Flush(file);
}

void CloseReportFile(ReportFile& file) {
    Flush(file);
    Platform::PutReplacementInPlaceChecked(file.fd, file.newPath, file.path);
    file.fd = -1;
}
