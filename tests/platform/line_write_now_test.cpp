// The stall notice's way onto the caller's line (LineWriteNow): one write
// that never waits, made only between two whole pieces of the door's
// output, ahead of what is queued, converted and escaped as the line's own
// writes are; what a short write leaves goes out next, whole.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/line.h"
#include "tests/platform/child_process.h"

namespace {

using PlatformTest::NowMs;
using PlatformTest::ReadFor;

struct CallerLine {
    int caller = -1;
    int door = -1;
    std::string port;
    std::string start;  // what the door sends by itself at the start
    ~CallerLine() {
        Platform::LineClose();
        if (caller >= 0) close(caller);
        if (door >= 0) close(door);
    }
};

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
    bool ok = bind(listener, reinterpret_cast<sockaddr*>(&addr), size) == 0 &&
              listen(listener, 1) == 0 &&
              getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size) == 0;
    if (ok) {
        l.caller = socket(AF_INET, SOCK_STREAM, 0);
        int small = 4096;
        setsockopt(l.caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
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
    setenv("KIVRA_PORT", l.port.c_str(), 1);
    const bool opened = Platform::LineOpen(1);
    unsetenv("KIVRA_PORT");
    return opened;
}

std::string Piece(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "<%06d>", n);
    return text;
}

constexpr char kNotice[] = "[NOTICE]";  // as long as a piece

struct LineKind {
    const char* name;
    bool (*make)(CallerLine&);
};
const LineKind kKinds[] = {{"a pseudo-terminal", MakePty}, {"a TCP connection", MakeTcp}};

// On a line with room the bytes go out at once, in front of what the door
// has queued and not flushed, as the line's own writes would send them.
TEST(LineWriteNow, GoesOutAtOnceAheadOfWhatIsQueuedAndAsTheLineSendsIt) {
    for (const LineKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        CallerLine l;
        ASSERT_TRUE(kind.make(l));
        ASSERT_TRUE(Open(l));
        Platform::LineFlush();
        ASSERT_EQ(ReadFor(l.caller, 200), l.start);
        Platform::LineWrite("queued");
        ASSERT_TRUE(Platform::LineWriteNow(kNotice));
        EXPECT_EQ(ReadFor(l.caller, 200), kNotice);
        Platform::LineFlush();
        EXPECT_EQ(ReadFor(l.caller, 200), "queued");
        // Code page 437 as UTF-8 for such a caller, and on telnet the data
        // byte 255 doubled.
        Platform::LineSetUtf8(true);
        ASSERT_TRUE(Platform::LineWriteNow("\xc4"));
        EXPECT_EQ(ReadFor(l.caller, 200), "\xe2\x94\x80");
        Platform::LineSetUtf8(false);
        ASSERT_TRUE(Platform::LineWriteNow("\xff"));
        EXPECT_EQ(ReadFor(l.caller, 200), kind.make == MakeTcp ? "\xff\xff" : "\xff");
    }
}

// A caller who stops reading: the notice never waits, and whatever of it
// goes out never lands inside a piece of the door's, nor is cut itself.
TEST(LineWriteNow, NeverWaitsAndNeverCutsAPieceOrItself) {
    for (const LineKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        CallerLine l;
        ASSERT_TRUE(kind.make(l));
        ASSERT_TRUE(Open(l));
        int n = 0;
        int tries = 0;
        const long long start = NowMs();
        // Fill the line, a notice tried after every flush: at the start of
        // a piece, or half-way through one that the line took only part of.
        for (int full = 0; full < 50 && n < 20000; ++n) {
            Platform::LineWrite(Piece(n));
            Platform::LineFlush();
            Platform::LineWriteNow(kNotice);
            ++tries;
            if (Platform::LineOutputWaitFd() >= 0) ++full;
        }
        EXPECT_LT(NowMs() - start, 3000) << "a notice waited for the line";
        ASSERT_GE(Platform::LineOutputWaitFd(), 0) << "the line never filled";
        // The caller reads again; the door's flushes let the rest go out.
        std::string got;
        for (long long until = NowMs() + 3000; NowMs() < until;) {
            Platform::LineFlush();
            const std::string more = ReadFor(l.caller, 50);
            got += more;
            if (more.empty() && Platform::LineOutputWaitFd() < 0) break;
        }
        ASSERT_EQ(got.compare(0, l.start.size(), l.start), 0);
        int next = 0, notices = 0;
        for (std::size_t at = l.start.size(); at < got.size(); at += 8) {
            const std::string token = got.substr(at, 8);
            if (token == kNotice) {
                ++notices;
                continue;
            }
            ASSERT_EQ(token, Piece(next)) << "at byte " << at;
            ++next;
        }
        EXPECT_EQ(next, n) << "a piece of the door's was lost";
        EXPECT_GT(notices, 0);
        EXPECT_LT(notices, tries) << "a full line took every notice";
    }
}

}  // namespace
