// Callers' lines for the platform tests.
#include "tests/platform/caller_line.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/line.h"
#include "platform/wait.h"
#include "tests/platform/child_process.h"

namespace PlatformTest {

CallerLine::~CallerLine() {
    Platform::LineClose();
    // An end still at -1 was never made, so a line whose setup failed halfway can be destroyed
    // too.
    if (caller >= 0) close(caller);
    if (door >= 0) close(door);
}

bool MakePty(CallerLine& l) {
    char name[256];
    if (openpty(&l.caller, &l.door, name, nullptr, nullptr) != 0) return false;
    l.port = name;
    return true;
}

bool MakeTcp(CallerLine& l) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    // The port in addr is still 0, so bind lets the system pick a free one; getsockname writes it
    // back into addr for the connect below.
    bool ok = bind(listener, reinterpret_cast<sockaddr*>(&addr), size) == 0 &&
              listen(listener, 1) == 0 &&
              getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size) == 0;
    if (ok) {
        l.caller = socket(AF_INET, SOCK_STREAM, 0);
        int small = 4096;
        // Set before connect, since TCP settles its window scaling during the handshake.
        setsockopt(l.caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        // One thread can do both: the listener's backlog completes the connection before accept
        // takes it.
        ok = connect(l.caller, reinterpret_cast<sockaddr*>(&addr), size) == 0 &&
             (l.door = accept(listener, nullptr, nullptr)) >= 0;
        if (ok) setsockopt(l.door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    }
    close(listener);
    l.port = "fd:" + std::to_string(l.door);
    l.start = "\xff\xfb\x01\xff\xfb\x03";  // IAC WILL ECHO, IAC WILL SGA
    return ok;
}

bool Open(const CallerLine& l) {
    // Set only around LineOpen, so that neither a later open nor a child inherits this port.
    setenv("KIVRA_PORT", l.port.c_str(), 1);
    const bool opened = Platform::LineOpen(1);
    unsetenv("KIVRA_PORT");
    return opened;
}

std::string NumberedPiece(int n, int digits) {
    char text[24];
    // Zero-padded: n = 7 with 4 digits gives "<0007>". Beyond 21 digits the buffer would cut off
    // the ">".
    std::snprintf(text, sizeof text, "<%0*d>", digits, n);
    return text;
}

std::string ReadFromLine(std::size_t count, int timeoutMs) {
    std::string got;
    const long long end = NowMs() + timeoutMs;
    while (got.size() < count && NowMs() < end) {
        // Stops at count, leaving further bytes for the next call; on timeout the result is
        // shorter than count.
        while (got.size() < count && Platform::LineByteReady())
            got += static_cast<char>(Platform::LineReadByte());
        if (got.size() < count) Platform::WaitForInput(100, true);
    }
    return got;
}

}  // namespace PlatformTest
