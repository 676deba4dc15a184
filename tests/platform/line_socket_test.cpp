// The caller's line on inherited sockets: a TCP connection over loopback
// speaks telnet, a local socket pair carries bytes unchanged.
#include "platform/line.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/wait.h"
#include "tests/platform/caller_line.h"
#include "tests/platform/child_process.h"

namespace {

using PlatformTest::NowMs;
using PlatformTest::ReadFromLine;
using PlatformTest::ReadFor;
using PlatformTest::ReadUntil;

std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WILL = 251, SB = 250, SE = 240;
constexpr int ECHO = 1, SGA = 3, TTYPE = 24;

// A connected TCP pair over loopback: the caller's client and the door's
// end, as a BBS hands it over.
struct TcpPair {
    int client = -1;
    int door = -1;
    TcpPair() {
        int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        if (bind(listener, reinterpret_cast<sockaddr*>(&addr), size) != 0 || listen(listener, 1) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
            close(listener);
            return;
        }
        client = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(client, reinterpret_cast<sockaddr*>(&addr), size) == 0)
            door = accept(listener, nullptr, nullptr);
        close(listener);
    }
    ~TcpPair() {
        Platform::LineClose();
        if (client >= 0) close(client);
        if (door >= 0) close(door);
    }
};

bool OpenOn(int fd) {
    setenv("KIVRA_PORT", ("fd:" + std::to_string(fd)).c_str(), 1);
    bool opened = Platform::LineOpen(1);
    unsetenv("KIVRA_PORT");
    return opened;
}

void Send(int fd, const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST(LineTelnet, OffersEchoAndSuppressGoAheadAtTheStart) {
    TcpPair tcp;
    ASSERT_GE(tcp.door, 0);
    ASSERT_TRUE(OpenOn(tcp.door));
    Platform::LineWrite("Hi");
    Platform::LineFlush();
    EXPECT_EQ(ReadUntil(tcp.client, "Hi", 2000), B({IAC, WILL, ECHO, IAC, WILL, SGA}) + "Hi");
}

TEST(LineTelnet, NegotiationNeverReachesTheDoorAsKeys) {
    TcpPair tcp;
    ASSERT_GE(tcp.door, 0);
    ASSERT_TRUE(OpenOn(tcp.door));
    Platform::LineFlush();
    ReadFor(tcp.client, 100);
    // What a telnet client sends on connecting, then keys.
    Send(tcp.client, B({IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, TTYPE, IAC, SB, TTYPE, 0, 'x', IAC, SE}) +
                         "n" + B({IAC, IAC}) + "\r" + B({0}) + "q\r\n");
    EXPECT_EQ(ReadFromLine(5, 2000), B({'n', 255, '\r', 'q', '\r'}));
    EXPECT_FALSE(Platform::LineByteReady());
    // The only answer owed: the refused terminal type.
    Platform::LineFlush();
    EXPECT_EQ(ReadFor(tcp.client, 200), B({IAC, DONT, TTYPE}));
}

// A client's Synch (IAC DM, sent as urgent data) stays in the stream: a
// telnet client on Linux marks the IAC or the DM urgent, and an urgent byte
// taken out of the stream would leave the other one behind as a key, or
// turn the key after it into a command.
TEST(LineTelnet, UrgentSynchIsAnInBandCommand) {
    struct Case {
        const char* what;
        std::string normal, urgent, after;
    };
    const Case cases[] = {
        {"IAC urgent", "n", B({IAC}), B({242}) + "x"},
        {"DM urgent", "n", B({IAC, 242}), "x"},
    };
    for (const Case& c : cases) {
        TcpPair tcp;
        ASSERT_GE(tcp.door, 0);
        ASSERT_TRUE(OpenOn(tcp.door));
        Platform::LineFlush();
        ReadFor(tcp.client, 100);
        Send(tcp.client, c.normal);
        ASSERT_EQ(send(tcp.client, c.urgent.data(), c.urgent.size(), MSG_OOB),
                  static_cast<ssize_t>(c.urgent.size()));
        Send(tcp.client, c.after);
        EXPECT_EQ(ReadFromLine(2, 2000), "nx") << c.what;
        EXPECT_FALSE(Platform::LineByteReady()) << c.what;
    }
}

TEST(LineTelnet, Byte255IsDoubledOnTheWire) {
    TcpPair tcp;
    ASSERT_GE(tcp.door, 0);
    ASSERT_TRUE(OpenOn(tcp.door));
    Platform::LineFlush();
    ReadFor(tcp.client, 100);
    Platform::LineWrite(B({'A', 255, 'B', 0, 13, 10}));
    Platform::LineFlush();
    EXPECT_EQ(ReadFor(tcp.client, 200), B({'A', 255, 255, 'B', 0, 13, 10}));
}

TEST(LineTelnet, ClosedOrResetConnectionIsALostCarrier) {
    for (bool reset : {false, true}) {
        TcpPair tcp;
        ASSERT_GE(tcp.door, 0);
        ASSERT_TRUE(OpenOn(tcp.door));
        EXPECT_TRUE(Platform::LineCarrier());
        if (reset) {
            linger l{1, 0};   // close with RST
            setsockopt(tcp.client, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        close(tcp.client);
        tcp.client = -1;
        long long end = NowMs() + 2000;
        while (Platform::LineCarrier() && NowMs() < end) Platform::WaitForInput(100, true);
        EXPECT_FALSE(Platform::LineCarrier()) << (reset ? "reset" : "closed");
        EXPECT_EQ(Platform::LineInputFd(), -1);
        // Writing to it neither blocks nor ends the program (SIGPIPE).
        Platform::LineWrite(std::string(200000, 'x'));
        Platform::LineFlush();
    }
}

TEST(LineTelnet, FullSocketWithASlowReaderLosesNoByte) {
    TcpPair tcp;
    ASSERT_GE(tcp.door, 0);
    int small = 4096;
    setsockopt(tcp.door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(tcp.client, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_TRUE(OpenOn(tcp.door));
    std::string sent;
    for (int i = 0; i < 60000; ++i) sent += static_cast<char>((i * 13 + i / 256) & 0xFF);
    std::string expected = B({IAC, WILL, ECHO, IAC, WILL, SGA});
    for (char c : sent) {
        expected += c;
        if (static_cast<unsigned char>(c) == 255) expected += c;
    }
    std::string received;
    std::thread reader([&] {
        long long end = NowMs() + 20000;
        while (received.size() < expected.size() && NowMs() < end) {
            poll(nullptr, 0, 1);
            char buffer[1024];
            pollfd p{tcp.client, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            ssize_t n = read(tcp.client, buffer, sizeof buffer);
            if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
        }
    });
    Platform::LineWrite(sent);
    Platform::LineFlush();
    // What the socket did not take at once goes out as the waits find room.
    for (long long end = NowMs() + 20000; Platform::LineOutputWaitFd() >= 0 && NowMs() < end;)
        Platform::WaitForInput(100, true);
    reader.join();
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
}

// Keys and the end of the connection in one breath: once the end is in,
// the carrier is gone though the keys are still unread.
TEST(LineTelnet, KeysThatCameWithTheEndAreNotTheCallers) {
    TcpPair tcp;
    ASSERT_GE(tcp.door, 0);
    ASSERT_TRUE(OpenOn(tcp.door));
    Send(tcp.client, "nBOB\rq");
    close(tcp.client);
    tcp.client = -1;
    long long end = NowMs() + 2000;
    while (Platform::LineCarrier() && NowMs() < end) poll(nullptr, 0, 10);
    EXPECT_FALSE(Platform::LineCarrier());
}

// The descriptor's open file is the BBS's too: it gets it back blocking,
// as it handed it over, whether the door ends normally or by a signal.
TEST(LineSocketPair, AnInheritedDescriptorGetsItsFileFlagsBack) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int before = fcntl(pair[1], F_GETFL);
    ASSERT_EQ(before & O_NONBLOCK, 0);
    ASSERT_TRUE(OpenOn(pair[1]));
    EXPECT_NE(fcntl(pair[1], F_GETFL) & O_NONBLOCK, 0) << "the door reads it without blocking";
    Platform::LineClose();
    EXPECT_EQ(fcntl(pair[1], F_GETFL), before);

    pid_t pid = fork();
    if (pid == 0) {
        if (!OpenOn(pair[1])) _exit(9);
        raise(SIGTERM);
        _exit(8);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    EXPECT_EQ(fcntl(pair[1], F_GETFL), before) << "after a fatal signal";
    close(pair[0]);
    close(pair[1]);
}

TEST(LineSocketPair, LocalSocketCarriesBytesUnchanged) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_TRUE(OpenOn(pair[1]));
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    Send(pair[0], all);
    EXPECT_EQ(ReadFromLine(256, 2000), all);
    Platform::LineWrite(all);
    Platform::LineFlush();
    EXPECT_EQ(ReadFor(pair[0], 200), all);
    close(pair[0]);
    EXPECT_FALSE(Platform::LineCarrier());
    Platform::LineClose();
    close(pair[1]);
}

TEST(LineSocketPair, TheCarrierIsGoneWhileBytesThatCameWithTheEndAreUnread) {
    // "q" and a hang-up in one breath: the end is known at once, so the
    // door never acts on bytes that came with it.
    for (bool halfClose : {false, true}) {
        SCOPED_TRACE(halfClose ? "the caller stops sending" : "the caller closes");
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        ASSERT_TRUE(OpenOn(pair[1]));
        Send(pair[0], "nq");
        if (halfClose)
            shutdown(pair[0], SHUT_WR);
        else
            close(pair[0]);
        EXPECT_FALSE(Platform::LineCarrier());
        Platform::LineClose();
        if (halfClose) close(pair[0]);
        close(pair[1]);
    }
}

TEST(LineSocketPair, BytesBeforeTheEndAreReadWhileTheCallerIsThere) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_TRUE(OpenOn(pair[1]));
    Send(pair[0], "nq");
    EXPECT_EQ(ReadFromLine(2, 2000), "nq");
    EXPECT_TRUE(Platform::LineCarrier());
    close(pair[0]);
    EXPECT_FALSE(Platform::LineCarrier());
    Platform::LineClose();
    close(pair[1]);
}

TEST(LineSocketPair, UnconnectedSocketIsRefused) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    EXPECT_FALSE(OpenOn(s));
    close(s);
}

}  // namespace
