// Output to a caller who stops reading, on a pseudo-terminal and on a TCP
// connection: the door's writes never wait, the stall is timed, what waits
// past the bound is dropped in whole pieces and the caller's screen is
// asked for anew once his line takes bytes again, and the flush at the end
// gives up. The descriptors come back as they were found: a TCP socket's own
// keepalive and time-out options, standard I/O's file flags, at a normal
// end and at a signal.
#include "platform/line.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/wait.h"
#include "tests/platform/caller_line.h"
#include "tests/platform/child_process.h"
#include "tests/support/dead_peer.h"

namespace {

using PlatformTest::CallerLine;
using PlatformTest::MakePty;
using PlatformTest::MakeTcp;
using PlatformTest::NowMs;
using PlatformTest::Open;
using PlatformTest::ReadFor;
using PlatformTest::StartChild;
using PlatformTest::WaitChild;

// Eight bytes a piece.
std::string Piece(int n) { return PlatformTest::NumberedPiece(n, 6); }

// Everything the caller's end holds now and until it has been quiet a while.
std::string Drain(int fd) {
    std::string got;
    for (std::string more; !(more = ReadFor(fd, 300)).empty();) got += more;
    return got;
}

// A pseudo-terminal says exactly when it has room. A TCP connection has
// slack: what its send buffer holds still moves into the peer's buffer for
// a while, so room comes and goes before the window shuts.
struct LineKind {
    const char* name;
    bool (*make)(CallerLine&);
    bool exactRoom;
    long long endFlushAtMostMs;
};
const LineKind kKinds[] = {{"a pseudo-terminal", MakePty, true, 4000},
                           {"a TCP connection", MakeTcp, false, 9000}};

TEST(LineOutput, ACallerWhoReadsNothingNeverHoldsTheWriterAndGetsWholePiecesThenARedraw) {
    for (const LineKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        CallerLine l;
        ASSERT_TRUE(kind.make(l));
        ASSERT_TRUE(Open(l));
        // Far more than the line and the bound hold, written as fast as the
        // door can: no write waits for the caller.
        const long long start = NowMs();
        int pieces = 0;
        for (; pieces < 200000; ++pieces) {
            Platform::LineWrite(Piece(pieces));
            if (pieces % 100 == 0) Platform::LineFlush();
        }
        EXPECT_LT(NowMs() - start, 3000) << "the writes waited for the line";
        Platform::SleepMs(300);
        if (kind.exactRoom) {
            EXPECT_GE(Platform::LineStalledMs(), 250) << "the stall is timed";
            EXPECT_FALSE(Platform::LineTakeScreenLost()) << "nothing can be redrawn while the line takes nothing";
        }

        // The caller reads again: what reached him is the start, then pieces
        // 0, 1, 2 ... each whole, and far fewer than were written.
        const std::string got = Drain(l.caller);
        ASSERT_EQ(got.compare(0, l.start.size(), l.start), 0);
        std::size_t at = l.start.size();
        int n = 0;
        for (; at < got.size(); ++n, at += 8) ASSERT_EQ(got.substr(at, 8), Piece(n)) << "at byte " << at;
        EXPECT_GT(n, 0);
        EXPECT_LT(n, pieces / 10) << "what waited past the bound was kept";
        EXPECT_TRUE(Platform::LineTakeScreenLost()) << "the caller's screen is asked for anew";
        EXPECT_FALSE(Platform::LineTakeScreenLost()) << "once";
        EXPECT_EQ(Platform::LineStalledMs(), 0);
        Platform::LineWrite("REDRAWN");
        Platform::LineFlush();
        EXPECT_EQ(ReadFor(l.caller, 300), "REDRAWN");
    }
}

// The end's flush gives up on a line that takes nothing, after a couple of
// seconds without a byte taken.
TEST(LineOutput, TheFlushAtTheEndIsBounded) {
    for (const LineKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        CallerLine l;
        ASSERT_TRUE(kind.make(l));
        ASSERT_TRUE(Open(l));
        int n = 0;
        for (; Platform::LineOutputWaitFd() < 0 && n < 100000; ++n) {
            Platform::LineWrite(Piece(n));
            Platform::LineFlush();
        }
        ASSERT_GE(Platform::LineOutputWaitFd(), 0) << "the line never filled";
        // More than any slack takes, less than the bound.
        for (const int last = n + 4000; n < last; ++n) Platform::LineWrite(Piece(n));
        Platform::LineFlush();
        const long long start = NowMs();
        Platform::LineClose();
        const long long took = NowMs() - start;
        EXPECT_GE(took, 1500) << "a line that is only slow is given its time";
        EXPECT_LT(took, kind.endFlushAtMostMs);
    }
}

struct TcpOptions {
    int keepalive, idle, interval, count, userTimeout;
};

TcpOptions Options(int fd) {
    TcpOptions o{};
    socklen_t size = sizeof(int);
    getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &o.keepalive, &size);
    getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &o.idle, &size);
    getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &o.interval, &size);
    getsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &o.count, &size);
    getsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &o.userTimeout, &size);
    return o;
}

bool Same(const TcpOptions& a, const TcpOptions& b) {
    return a.keepalive == b.keepalive && a.idle == b.idle && a.interval == b.interval &&
           a.count == b.count && a.userTimeout == b.userTimeout;
}

// The BBS's own choice for the socket, which the door must hand back.
void SetBbsOptions(int fd) {
    int off = 0, idle = 777, interval = 55, count = 9, timeout = 0;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &off, sizeof off);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeout, sizeof timeout);
}

TEST(LineOutput, ATcpSocketIsWatchedForADeadPeerAndGetsItsOwnOptionsBackAtEveryEnd) {
    for (int signal : {0, SIGTERM}) {
        SCOPED_TRACE(signal ? "SIGTERM" : "a normal end");
        CallerLine l;
        ASSERT_TRUE(MakeTcp(l));
        SetBbsOptions(l.door);
        const TcpOptions before = Options(l.door);
        pid_t pid = StartChild([&] {
            if (!Open(l)) return 9;
            Platform::LineNoticeDeadPeerWithin(3000);
            const TcpOptions during = Options(l.door);
            if (!during.keepalive || during.userTimeout != 3000 || during.idle >= 3 || during.interval >= 3)
                return 8;
            if (signal) raise(signal);
            Platform::ExitProgram(0);
        });
        EXPECT_EQ(WaitChild(pid, 15000), signal ? 128 + signal : 0) << "8: not watched within the time";
        const TcpOptions after = Options(l.door);
        EXPECT_TRUE(Same(after, before)) << "keepalive " << after.keepalive << ", idle " << after.idle
                                         << ", user time-out " << after.userTimeout;
    }
}

// A peer gone without a word (every packet dropped, in a network namespace
// of the test's own) is a lost carrier within about the time given, whether
// the connection was quiet (keepalive probes go unanswered) or the door's
// bytes were waiting for an answer.
TEST(LineOutput, ADeadTcpPeerIsALostCarrierWithinTheTimeGiven) {
    std::string why;
    if (!DeadPeer::CanMakeDeadPeers(why)) GTEST_SKIP() << why;
    for (bool dataWaits : {false, true}) {
        SCOPED_TRACE(dataWaits ? "bytes unanswered" : "a quiet connection");
        DeadPeer::Net net;
        CallerLine l;
        ASSERT_TRUE(net.Make(l.door, l.caller)) << net.failure;
        l.port = "fd:" + std::to_string(l.door);
        ASSERT_TRUE(Open(l));
        Platform::LineNoticeDeadPeerWithin(2000);
        Platform::SleepMs(100);
        ASSERT_TRUE(Platform::LineCarrier());
        ASSERT_TRUE(net.Cut());
        const long long start = NowMs();
        if (dataWaits) {
            Platform::LineWrite("are you there?");
            Platform::LineFlush();
        }
        while (Platform::LineCarrier() && NowMs() - start < 15000) Platform::WaitForInput(100, true);
        const long long took = NowMs() - start;
        EXPECT_FALSE(Platform::LineCarrier());
        EXPECT_GE(took, 1000) << "a peer is given the time to answer";
        EXPECT_LT(took, 5000);
    }
}

// Standard I/O is the bridge's: written without blocking while the door
// runs, and its file flags as found at every end, whether standard input
// and output are two pipes or one socket on both.
TEST(LineOutput, StandardIoGetsItsFileFlagsBackAtEveryEnd) {
    for (bool oneSocket : {false, true}) {
        for (int signal : {0, SIGTERM}) {
            SCOPED_TRACE(std::string(oneSocket ? "one socket" : "two pipes") + (signal ? ", SIGTERM" : ""));
            int in[2], out[2];
            if (oneSocket) {
                ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, in), 0);
                out[0] = dup(in[0]);
                out[1] = dup(in[1]);
            } else {
                ASSERT_EQ(pipe(in), 0);
                ASSERT_EQ(pipe(out), 0);
            }
            // The door's ends as the bridge hands them over, one flag of its
            // own set on them.
            fcntl(in[oneSocket ? 1 : 0], F_SETFL, O_APPEND);
            const int inBefore = fcntl(oneSocket ? in[1] : in[0], F_GETFL);
            const int outBefore = fcntl(out[1], F_GETFL);
            ASSERT_EQ(outBefore & O_NONBLOCK, 0);
            pid_t pid = StartChild([&] {
                dup2(oneSocket ? in[1] : in[0], STDIN_FILENO);
                dup2(out[1], STDOUT_FILENO);
                setenv("KIVRA_PORT", "stdio", 1);
                if (!Platform::LineOpen(1)) return 9;
                if (!(fcntl(STDOUT_FILENO, F_GETFL) & O_NONBLOCK)) return 8;
                Platform::LineWrite("READY");
                Platform::LineFlush();
                if (signal) raise(signal);
                Platform::ExitProgram(0);
            });
            EXPECT_EQ(WaitChild(pid, 10000), signal ? 128 + signal : 0) << "8: written blocking";
            EXPECT_EQ(fcntl(oneSocket ? in[1] : in[0], F_GETFL), inBefore);
            EXPECT_EQ(fcntl(out[1], F_GETFL), outBefore);
            for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
        }
    }
}

}  // namespace
