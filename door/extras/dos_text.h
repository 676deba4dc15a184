// Text files read the DOS way: a line ends at CR (an LF right after it is
// skipped), Ctrl-Z or the physical end ends the file, and only the first 255
// characters of a line are kept. Shared by the macro file and the info file.
#pragma once

#include <string>

struct DosTextFile {
    int fd = -1;
    std::string path;
    std::string buffer;
    std::size_t pos = 0;
    bool ended = false;
};

bool DosTextOpen(DosTextFile& file, const std::string& path);
// False at the end of the file (nothing more to read).
bool DosTextReadLine(DosTextFile& file, std::string& line);
void DosTextClose(DosTextFile& file);
