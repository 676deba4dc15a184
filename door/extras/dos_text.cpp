// The DOS text reader. A line's end is looked for byte by byte over blocks,
// so a CR at the end of one block and its LF at the start of the next are
// still one line end.
#include "door/extras/dos_text.h"

#include "platform/files.h"

namespace {

constexpr std::size_t kBlockSize = 4096;
constexpr int kEndOfFile = -1;
constexpr char kCtrlZ = 26;

// Refills the block when it is used up; false at the physical end.
bool HaveByte(DosTextFile& file) {
    if (file.pos < file.buffer.size()) return true;
    file.buffer.resize(kBlockSize);
    std::size_t n = Platform::ReadSome(file.fd, file.buffer.data(), kBlockSize, file.path);
    file.buffer.resize(n);
    file.pos = 0;
    return n > 0;
}

// The next byte, or kEndOfFile at Ctrl-Z or the physical end. Ctrl-Z is
// left unread, so every later call meets it again.
int PeekByte(DosTextFile& file) {
    if (!HaveByte(file)) return kEndOfFile;
    char c = file.buffer[file.pos];
    return c == kCtrlZ ? kEndOfFile : static_cast<unsigned char>(c);
}

}  // namespace

bool DosTextOpen(DosTextFile& file, const std::string& path) {
    file = DosTextFile{};
    if (path.empty()) return false;
    file.fd = Platform::OpenReadOnly(path);
    if (file.fd < 0) return false;
    file.path = path;
    return true;
}

bool DosTextReadLine(DosTextFile& file, std::string& line) {
    line.clear();
    if (file.ended || file.fd < 0) return false;
    bool started = false;
    for (;;) {
        int c = PeekByte(file);
        if (c == kEndOfFile) {
            // A last line without a line end is a line all the same.
            file.ended = true;
            return started;
        }
        ++file.pos;
        started = true;
        if (c == '\r') {
            if (PeekByte(file) == '\n') ++file.pos;
            return true;
        }
        if (c == '\n') return true;
        if (line.size() < kDosLineLimit) line += static_cast<char>(c);
    }
}

void DosTextClose(DosTextFile& file) {
    if (file.fd >= 0) Platform::CloseFile(file.fd, file.path);
    file.fd = -1;
    file.ended = true;
}
