// The caller's line on a real pseudo-terminal pair: the test holds the
// master as the caller's side, the door's line opens the slave by its path
// as KIVRA_PORT names it.
#include "platform/line.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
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

// Owns both ends of the pair. If openpty fails, path stays empty, which is what the fixture checks
// before it uses the pair.
struct PtyPair {
    int master = -1;
    int slave = -1;
    std::string path;

    PtyPair() {
        char name[256];
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    }
    ~PtyPair() {
        // The line is closed while the terminal still exists, so its settings can be put back.
        // Some tests have closed it already, so a second LineClose must do no harm.
        Platform::LineClose();
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    void HangUp() {
        close(master);
        // Keeps the destructor from closing the same number again.
        master = -1;
    }
};

std::string AllBytes() {
    std::string all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    return all;
}

// The pair is a member, so it outlives TearDown: the variable is unset first, then the destructor
// of pty closes the line and both ends.
class LineOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(pty.path.empty());
        // The line as a BBS might leave it: cooked, with echo, CR/LF
        // translation, XON/XOFF, hang-up on close, at 9600 bit/s.
        termios t;
        ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
        t.c_iflag |= ICRNL | IXON | IXOFF | ISTRIP;
        t.c_oflag |= OPOST | ONLCR;
        t.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
        t.c_cflag |= HUPCL;
        cfsetispeed(&t, B9600);
        cfsetospeed(&t, B9600);
        ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &t), 0);
        setenv("KIVRA_PORT", pty.path.c_str(), 1);
        ASSERT_TRUE(Platform::LineOpen(1));
    }
    void TearDown() override { unsetenv("KIVRA_PORT"); }
    PtyPair pty;
};

TEST_F(LineOnPty, RawEightBitModeWithHupclClearedAndSpeedKept) {
    termios t;
    // Terminal settings belong to the terminal, not to a descriptor, so the test's slave shows
    // what LineOpen did through its own.
    ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    // CSIZE masks a field of several bits, so it is compared with CS8 and not just tested for
    // being set.
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & HUPCL, 0u);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
}

// The line goes back to the BBS as it was found, HUPCL included, so a BBS
// that hangs up by closing the port still drops DTR: at a normal end, and
// at a fatal signal.
TEST_F(LineOnPty, SettingsAsFoundComeBackAtTheEnd) {
    termios before;
    ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
    Platform::LineClose();
    termios after;
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_NE(after.c_cflag & HUPCL, 0u);
    EXPECT_NE(after.c_lflag & (ECHO | ICANON), 0u);
    EXPECT_NE(after.c_oflag & OPOST, 0u);

    // The line was closed above, so each child opens a cooked terminal afresh. Status 9 means the
    // open failed, 8 that the signal did not end the child; the one wanted is 128 plus the signal,
    // such as 130 for SIGINT, by a normal exit.
    for (int signal : {SIGTERM, SIGINT, SIGQUIT}) {
        pid_t pid = fork();
        if (pid == 0) {
            if (!Platform::LineOpen(1)) _exit(9);
            raise(signal);
            _exit(8);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << status;
        ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
        EXPECT_NE(after.c_cflag & HUPCL, 0u) << "signal " << signal;
        EXPECT_NE(after.c_lflag & ICANON, 0u) << "signal " << signal;
    }
}

TEST_F(LineOnPty, EveryByteBothWaysUnchanged) {
    // 0, CR, LF, XON, XOFF, 255 and all others, twice, from the caller.
    std::string all = AllBytes() + AllBytes();
    ASSERT_EQ(write(pty.master, all.data(), all.size()), static_cast<ssize_t>(all.size()));
    EXPECT_EQ(ReadFromLine(all.size(), 3000), all);
    // Nothing came back as an echo.
    EXPECT_EQ(PlatformTest::ReadFor(pty.master, 100), "");

    Platform::LineWrite(all);
    Platform::LineFlush();
    EXPECT_EQ(PlatformTest::ReadUntil(pty.master, std::string(all.end() - 8, all.end()), 3000), all);
}

TEST_F(LineOnPty, OutputWaitsUntilFlushed) {
    Platform::LineWrite("ab");
    Platform::LineWrite("cd");
    EXPECT_EQ(PlatformTest::ReadFor(pty.master, 100), "");
    Platform::LineFlush();
    EXPECT_EQ(PlatformTest::ReadUntil(pty.master, "abcd", 2000), "abcd");
}

TEST_F(LineOnPty, CarrierWhileTheOtherEndIsOpen) {
    EXPECT_TRUE(Platform::LineCarrier());
    EXPECT_GE(Platform::LineInputFd(), 0);
    pty.HangUp();
    // LineCarrier comes first, so the loss is already noticed when the input descriptor is asked
    // for and must be -1.
    EXPECT_FALSE(Platform::LineCarrier());
    EXPECT_EQ(Platform::LineInputFd(), -1);
    EXPECT_FALSE(Platform::LineByteReady());
    // Output to a line that is gone is dropped, not waited for.
    Platform::LineWrite(std::string(100000, 'x'));
    long long start = NowMs();
    Platform::LineFlush();
    EXPECT_LT(NowMs() - start, 1000);
}

TEST_F(LineOnPty, WaitDoesNotSpinOnAHungUpLine) {
    pty.HangUp();
    EXPECT_FALSE(Platform::LineCarrier());
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    long long start = NowMs();
    // Ten waits of 100 ms should take about 1000 ms. Polling the hung-up descriptor would return
    // at once each time, which shows as too little elapsed time or, if the wait retries inside, as
    // processor time.
    for (int i = 0; i < 10; ++i) Platform::WaitForInput(100, true);
    long long elapsed = NowMs() - start;
    getrusage(RUSAGE_SELF, &after);
    auto cpuMs = [](const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000LL +
               (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000;
    };
    EXPECT_GE(elapsed, 950);
    EXPECT_LT(cpuMs(after) - cpuMs(before), 100);
}

TEST_F(LineOnPty, WaitReturnsWhenTheCallerTypes) {
    std::thread typist([&] {
        poll(nullptr, 0, 150);
        (void)!write(pty.master, "k", 1);
    });
    long long start = NowMs();
    while (!Platform::LineByteReady() && NowMs() - start < 3000) Platform::WaitForInput(1000, true);
    long long elapsed = NowMs() - start;
    // Joined before the ASSERT below: that returns from the test on failure, and destroying a
    // thread still joinable ends the program.
    typist.join();
    ASSERT_TRUE(Platform::LineByteReady());
    EXPECT_EQ(Platform::LineReadByte(), 'k');
    EXPECT_LT(elapsed, 900) << "the wait must end with the byte, not with its time-out";
}

// A sequence whose bytes come apart within the escape time is one key; an
// ESC with nothing after it becomes a key of its own once the time is up,
// and the wait for it is no longer than that.
TEST_F(LineOnPty, KeysComeWholeAcrossReadsAndALoneEscAfterItsTime) {
    std::atomic<long long> lastWrite{0};
    std::thread typist([&] {
        (void)!write(pty.master, "\x1b[1;", 4);
        poll(nullptr, 0, 100);
        (void)!write(pty.master, "5Cx\x1b[", 5);
        poll(nullptr, 0, 100);
        // Stamped just before the write, so the measured wait cannot come out shorter than the
        // line's own.
        lastWrite = NowMs();
        (void)!write(pty.master, "D\x1b", 2);
    });
    // Ctrl-Right (a key with no meaning), "x", Left.
    const std::string whole("\0\xff" "x\0\x4b", 5);
    // Five bytes are due: 0 and 0xff for the first sequence, "x", then 0 and 0x4b for the second.
    // An ESC handed out during one of the 100 ms gaps would break the comparison.
    std::string keys;
    // Stops at the fifth byte, so the last ESC stays in the line for the timing below.
    for (long long end = NowMs() + 3000; keys.size() < whole.size() && NowMs() < end;) {
        while (Platform::LineKeyReady()) keys += static_cast<char>(Platform::LineReadKey());
        if (keys.size() < whole.size()) Platform::WaitForInput(100, true);
    }
    typist.join();
    EXPECT_EQ(keys, whole);
    while (!Platform::LineKeyReady() && NowMs() - lastWrite < 2000) Platform::WaitForInput(1000, true);
    const long long waited = NowMs() - lastWrite;
    EXPECT_EQ(Platform::LineReadKey(), 0x1b);
    EXPECT_GE(waited, 240) << "a lone ESC waits out the escape time";
    EXPECT_LT(waited, 700) << "and no longer: the wait ends with it, not with its own time-out";
}

// A caller slower than the door loses no byte: what the line does not take
// at once waits, and goes out as the door's waits find room.
TEST_F(LineOnPty, FullLineWithASlowReaderLosesNoByte) {
    std::string sent;
    for (int i = 0; i < 300000; ++i) sent += static_cast<char>((i * 7 + i / 256) & 0xFF);
    std::string received;
    std::thread reader([&] {
        long long end = NowMs() + 20000;
        while (received.size() < sent.size() && NowMs() < end) {
            poll(nullptr, 0, 2);   // slower than the writer
            char buffer[512];
            pollfd p{pty.master, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            ssize_t n = read(pty.master, buffer, sizeof buffer);
            if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
        }
    });
    for (std::size_t i = 0; i < sent.size(); i += 1000) {
        Platform::LineWrite(sent.substr(i, 1000));
        Platform::LineFlush();
        while (Platform::LineOutputWaitFd() >= 0) Platform::WaitForInput(100, true);
    }
    reader.join();
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
}

TEST(LineOpen, RefusesWhatCannotBeALine) {
    struct Case {
        const char* name;
        const char* port;
    } const cases[] = {
        {"missing device", "/dev/kivra-no-such-line"},
        {"regular file", "/etc/hostname"},
        {"directory", "/tmp"},
        {"fd not a number", "fd:x"},
        {"fd empty", "fd:"},
        {"fd not open", "fd:987"},
    };
    // A refused open must leave no half-open line behind: no carrier and no input descriptor.
    for (const Case& c : cases) {
        setenv("KIVRA_PORT", c.port, 1);
        EXPECT_FALSE(Platform::LineOpen(1)) << c.name;
        EXPECT_FALSE(Platform::LineCarrier()) << c.name;
        EXPECT_EQ(Platform::LineInputFd(), -1) << c.name;
    }
    unsetenv("KIVRA_PORT");
    // Port 0 names no serial port at all.
    EXPECT_FALSE(Platform::LineOpen(0));
}

TEST(LineOpen, InheritedDescriptorMustBeReadAndWrite) {
    PtyPair pty;
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal.
    int readOnly = open(pty.path.c_str(), O_RDONLY | O_NOCTTY);
    ASSERT_GE(readOnly, 0);
    setenv("KIVRA_PORT", ("fd:" + std::to_string(readOnly)).c_str(), 1);
    EXPECT_FALSE(Platform::LineOpen(1));
    close(readOnly);

    setenv("KIVRA_PORT", ("fd:" + std::to_string(pty.slave)).c_str(), 1);
    ASSERT_TRUE(Platform::LineOpen(1));
    ASSERT_EQ(write(pty.master, "\r\n", 2), 2);
    // With ICRNL still on, the CR would arrive as a second LF, so this also shows that an
    // inherited terminal is made raw.
    EXPECT_EQ(ReadFromLine(2, 2000), "\r\n");
    Platform::LineClose();
    unsetenv("KIVRA_PORT");
}

TEST(LineOpen, HangupSignalIsALostCarrier) {
    PtyPair pty;
    pid_t child = PlatformTest::StartChild([&] {
        setenv("KIVRA_PORT", pty.path.c_str(), 1);
        if (!Platform::LineOpen(1)) return 10;
        if (!Platform::LineCarrier()) return 11;
        // The master stays open, so the loss can come from the signal alone, and raise returns
        // only after the handler has run. Status 12 means the carrier still stood, 11 that there
        // was none to begin with, 10 that the open failed.
        raise(SIGHUP);
        return Platform::LineCarrier() ? 12 : 0;
    });
    EXPECT_EQ(PlatformTest::WaitChild(child, 5000), 0);
}

}  // namespace
