// Text files read the DOS way, for the sysop's macro file and info file: a
// line ends at CR, and an LF right after the CR belongs to that line end;
// Ctrl-Z or the physical end ends the file; only the first 255 characters of
// a line are kept, the rest of a longer line is skipped. An LF on its own
// also ends a line, so a file written by a Unix editor reads line by line
// too. The file is read in blocks through the platform layer.
#pragma once

#include <cstddef>
#include <string>

inline constexpr std::size_t kDosLineLimit = 255;

struct DosTextFile {
    int fd = -1;
    std::string path;
    std::string buffer;   // the block last read
    std::size_t pos = 0;  // next byte of buffer
    bool ended = false;   // Ctrl-Z or the physical end was met
};

// False when the file cannot be opened (an empty name never opens).
bool DosTextOpen(DosTextFile& file, const std::string& path);
// The next line, without its line end; false at the end of the file.
bool DosTextReadLine(DosTextFile& file, std::string& line);
// Closes the file if it is open; safe to call twice.
void DosTextClose(DosTextFile& file);
