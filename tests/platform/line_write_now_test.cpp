// The stall notice's way onto the caller's line (LineWriteNow): one write
// that never waits, made only between two whole pieces of the door's
// output, ahead of what is queued, converted and escaped as the line's own
// writes are; what a short write leaves goes out next, whole.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/line.h"
#include "tests/platform/caller_line.h"
#include "tests/platform/child_process.h"

namespace {

using PlatformTest::CallerLine;
using PlatformTest::MakePty;
using PlatformTest::MakeTcp;
using PlatformTest::NowMs;
using PlatformTest::Open;
using PlatformTest::ReadFor;

std::string Piece(int n) { return PlatformTest::NumberedPiece(n, 5); }

// As long as a piece, and an odd length, so that a line that takes bytes
// in blocks of a power of two stops inside pieces.
constexpr char kNotice[] = "[NOTE!]";
constexpr std::size_t kPieceSize = 7;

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
        std::string got;
        long long longest = 0;
        // Fill the line; each time it is full, the caller takes a few bytes,
        // which leaves the line's last write inside a piece as often as not,
        // and a notice is tried with room on the line, at times too little.
        for (int full = 0; full < 200 && n < 20000; ++n) {
            Platform::LineWrite(Piece(n));
            Platform::LineFlush();
            if (Platform::LineOutputWaitFd() < 0) continue;
            ++full;
            // Fewer bytes than a notice, at times: room for part of it.
            char some[61];
            const ssize_t r = read(l.caller, some, full % 2 ? 3 : sizeof some);
            if (r > 0) got.append(some, static_cast<std::size_t>(r));
            // The room a read makes reaches a pseudo-terminal's writer only
            // once the kernel has moved the bytes on, later on a busy machine.
            if (full % 2 == 0) {
                pollfd room{l.door, POLLOUT, 0};
                poll(&room, 1, 20);
            }
            const long long before = NowMs();
            Platform::LineWriteNow(kNotice);
            longest = std::max(longest, NowMs() - before);
            ++tries;
        }
        EXPECT_LT(longest, 100) << "a notice waited for the line";
        // The caller reads again; the door's flushes let the rest go out.
        for (long long until = NowMs() + 3000; NowMs() < until;) {
            Platform::LineFlush();
            const std::string more = ReadFor(l.caller, 50);
            got += more;
            if (more.empty() && Platform::LineOutputWaitFd() < 0) break;
        }
        ASSERT_EQ(got.compare(0, l.start.size(), l.start), 0);
        int next = 0, notices = 0;
        for (std::size_t at = l.start.size(); at < got.size(); at += kPieceSize) {
            const std::string token = got.substr(at, kPieceSize);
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
