// The caller on standard input and output (KIVRA_PORT=stdio), in a child
// process: bytes pass unchanged, nothing is drawn locally, reports go to
// standard error, and the end of standard input is a lost carrier.
#include "platform/line.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/process.h"
#include "platform/terminal.h"
#include "platform/wait.h"
#include "tests/platform/child_process.h"

namespace {

using PlatformTest::ReadFor;
using PlatformTest::ReadUntil;
using PlatformTest::StartChild;
using PlatformTest::WaitChild;

// The door's start in stdio mode, then an echo of every byte from the
// caller until the carrier goes.
int StdioEcho() {
    setenv("KIVRA_PORT", "stdio", 1);
    // Exit codes 10 and 11 tell a failed start from the 1 of a lost carrier.
    if (!Platform::LineIsStdio()) return 10;
    Platform::LocalConsoleInit(!Platform::LineIsStdio());
    if (!Platform::LineOpen(1)) return 11;
    // Must show up nowhere: the first test compares standard output and standard error exactly, so
    // this text in either one fails it.
    Platform::LocalWrite("local only");
    Platform::LineWrite("READY");
    for (;;) {
        while (Platform::LineByteReady()) {
            char c = static_cast<char>(Platform::LineReadByte());
            Platform::LineWrite(std::string(1, c));
        }
        if (!Platform::LineCarrier()) {
            Platform::ReportLocal("Carrier lost");
            Platform::ExitProgram(1);
        }
        Platform::WaitForInput(100, true);
    }
}

// Three pipes made before the child starts, index 0 the read end and 1 the write end. Both
// processes then hold all six descriptors, so each must drop the other's ends, or the end of input
// or a closed reader would go unnoticed.
struct Pipes {
    int in[2]{-1, -1}, out[2]{-1, -1}, err[2]{-1, -1};
    Pipes() {
        if (pipe(in) || pipe(out) || pipe(err)) return;
    }
    void Become() const {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        // The child must give up in[1] too: while it held a write end of its own standard input,
        // the end of input could not come.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    }
    // The test keeps the caller's ends only.
    void KeepCallerEnds() {
        close(in[0]);
        close(out[1]);
        close(err[1]);
    }
    // A test that closes an end early sets it to -1, so that the same number is not closed a
    // second time here.
    ~Pipes() {
        for (int fd : {in[1], out[0], err[0]}) close(fd);
    }
};

TEST(LineStdio, BytesPassUnchangedAndTheEndOfInputIsALostCarrier) {
    Pipes p;
    pid_t pid = StartChild([&] {
        p.Become();
        return StdioEcho();
    });
    p.KeepCallerEnds();
    EXPECT_EQ(ReadUntil(p.out[0], "READY", 3000), "READY");
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    ASSERT_EQ(write(p.in[1], all.data(), all.size()), 256);
    // The last four bytes, 252 to 255, mark the end of the echo; 255 must come back once, not
    // doubled as on a telnet line.
    EXPECT_EQ(ReadUntil(p.out[0], std::string(all.end() - 4, all.end()), 3000), all);
    close(p.in[1]);
    p.in[1] = -1;
    EXPECT_EQ(WaitChild(pid, 5000), 1);
    EXPECT_EQ(ReadFor(p.out[0], 100), "") << "nothing but the caller's bytes on standard output";
    EXPECT_EQ(ReadFor(p.err[0], 100), "Carrier lost\r\n");
}

TEST(LineStdio, ReaderGoneIsALostCarrierNotADeath) {
    Pipes p;
    pid_t pid = StartChild([&] {
        p.Become();
        return StdioEcho();
    });
    p.KeepCallerEnds();
    EXPECT_EQ(ReadUntil(p.out[0], "READY", 3000), "READY");
    // Standard input stays open, so the loss has to come from the failed echo. The other copies of
    // this read end are closed, which makes it the last reader.
    close(p.out[0]);
    p.out[0] = -1;
    ASSERT_EQ(write(p.in[1], "x", 1), 1);   // its echo meets a closed pipe
    EXPECT_EQ(WaitChild(pid, 5000), 1);
}

TEST(LineStdio, TerminalOnStandardInputIsRawAndGivenBack) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before;
    tcgetattr(slave, &before);
    // The first round ends the child by a hang-up, the second by SIGTERM, after which the settings
    // must be back.
    for (int signal : {0, SIGTERM}) {
        pid_t pid = StartChild([&] {
            dup2(slave, STDIN_FILENO);
            dup2(slave, STDOUT_FILENO);
            close(master);   // only the caller holds the other end
            return StdioEcho();
        });
        // READY is written after LineOpen, so once it is here the raw mode is set and shows
        // through the test's own slave descriptor.
        ReadUntil(master, "READY", 3000);
        termios during;
        tcgetattr(slave, &during);
        EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_EQ(during.c_cflag & HUPCL, before.c_cflag & HUPCL) << "not the caller's modem line";
        if (signal) {
            kill(pid, signal);
            EXPECT_EQ(WaitChild(pid, 5000), 128 + signal);
        } else {
            close(master);   // the caller's terminal hangs up
            EXPECT_EQ(WaitChild(pid, 5000), 1);
            // The hung-up pair cannot serve again, so the SIGTERM round gets a new one with the
            // settings saved in before.
            ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
            tcsetattr(slave, TCSANOW, &before);
            continue;
        }
        termios after;
        tcgetattr(slave, &after);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
    }
    close(master);
    close(slave);
}

}  // namespace
