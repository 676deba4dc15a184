// A caller's line made by a test, as the door meets one: a pseudo-terminal
// or a TCP connection on loopback, the caller's end and the door's, opened
// by the platform layer through KIVRA_PORT; and the door's way of reading
// from it.
#pragma once

#include <cstddef>
#include <string>

namespace PlatformTest {

// The caller's end of a line and the door's. The line and both ends are
// closed when it goes.
struct CallerLine {
    int caller = -1;
    int door = -1;      // the door's descriptor; a pty's slave is opened by path
    std::string port;   // KIVRA_PORT
    std::string start;  // what the door sends by itself at the start
    CallerLine() = default;
    CallerLine(const CallerLine&) = delete;
    CallerLine& operator=(const CallerLine&) = delete;
    ~CallerLine();
};

bool MakePty(CallerLine& l);
// Small buffers on both ends, so that a caller who reads nothing fills them
// soon; the door offers telnet's echo and go-ahead suppression at the start.
bool MakeTcp(CallerLine& l);
// Opens the door's end as the line.
bool Open(const CallerLine& l);

// Piece n of the door's output, "<" n in so many digits ">": numbered, so
// that a piece cut or missing shows.
std::string NumberedPiece(int n, int digits);

// Reads count bytes from the open line, waiting as the door waits.
std::string ReadFromLine(std::size_t count, int timeoutMs);

}  // namespace PlatformTest
