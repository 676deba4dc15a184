// The local console seen from outside: a child process has a pseudo-
// terminal (or a pipe, or /dev/null) as its standard input and output. Raw
// mode while it runs, the settings given back at every end, keys decoded
// from a real terminal, code page 437 turned into UTF-8, and no spinning
// on an input that has ended.
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/process.h"
#include "platform/wait.h"
#include "tests/platform/child_process.h"

namespace {

using PlatformTest::ReadFor;
using PlatformTest::ReadUntil;
using PlatformTest::StartChild;
using PlatformTest::WaitChild;

bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// A console on a pseudo-terminal, in the cooked mode a shell leaves.
struct Console {
    int master = -1;
    int slave = -1;
    termios before{};

    Console() {
        openpty(&master, &slave, nullptr, nullptr, nullptr);
        tcgetattr(slave, &before);
    }
    ~Console() {
        close(master);
        close(slave);
    }
    // In the child: the terminal becomes standard input and output.
    void Become(const char* locale) const {
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        setenv("LC_ALL", locale, 1);
    }
    bool Raw() const {
        termios t;
        tcgetattr(slave, &t);
        return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (t.c_iflag & (ICRNL | IXON)) == 0;
    }
    bool Restored() const {
        termios t;
        tcgetattr(slave, &t);
        return SameSettings(t, before);
    }
};

// Starts the console in the child, tells the test it runs, then waits for
// keys (or a signal) as the door waits at its prompt.
int ConsoleThenWait(const Console& c, int endOnKey) {
    c.Become("C");
    Platform::LocalConsoleInit(true);
    Platform::LocalWrite("READY");
    for (;;) {
        Platform::WaitForInput(100, false);
        if (Platform::HangupReceived()) {
            Platform::ReportLocal("Carrier lost");
            Platform::ExitProgram(1);
        }
        while (Platform::LocalKeyWaiting()) {
            int key = Platform::LocalReadKey();
            if (key == 'q') Platform::ExitProgram(endOnKey);
            if (key == 'f') {
                Platform::ReportLocal("Fossil init failure");
                Platform::ExitProgram(3);
            }
        }
    }
}

TEST(LocalConsole, SettingsComeBackAtEveryEnd) {
    struct Case {
        const char* name;
        int signal;     // sent to the child, or 0
        const char* key;
        int exitCode;
    } const cases[] = {
        {"Q", 0, "q", 0},
        {"fatal error", 0, "f", 3},
        {"SIGHUP as a lost carrier", SIGHUP, "", 1},
        {"SIGTERM", SIGTERM, "", 128 + SIGTERM},
        {"SIGINT", SIGINT, "", 128 + SIGINT},
        {"SIGQUIT", SIGQUIT, "", 128 + SIGQUIT},
    };
    for (const Case& k : cases) {
        Console c;
        pid_t pid = StartChild([&] { return ConsoleThenWait(c, 0); });
        ASSERT_NE(ReadUntil(c.master, "READY", 3000).find("READY"), std::string::npos) << k.name;
        EXPECT_TRUE(c.Raw()) << k.name;
        if (k.signal) kill(pid, k.signal);
        if (*k.key) {
            ASSERT_EQ(write(c.master, k.key, 1), 1);
        }
        EXPECT_EQ(WaitChild(pid, 5000), k.exitCode) << k.name;
        EXPECT_TRUE(c.Restored()) << k.name;
        // The colour too: the shell must not come back in the door's.
        EXPECT_NE(ReadFor(c.master, 100).find("\x1b[0m"), std::string::npos) << k.name;
    }
}

TEST(LocalConsole, FatalReportFollowsTheOutputOnTheScreen) {
    Console c;
    pid_t pid = StartChild([&] { return ConsoleThenWait(c, 0); });
    ReadUntil(c.master, "READY", 3000);
    ASSERT_EQ(write(c.master, "f", 1), 1);
    // The report comes after the terminal's own settings and colour are
    // back, so its line end passes through the terminal's output processing
    // and it shows in the terminal's own colour, on a line of its own after
    // the "READY" the child left at the cursor.
    EXPECT_EQ(ReadUntil(c.master, "failure\r", 3000).substr(0, 26), "\x1b[0m\r\nFossil init failure\r");
    EXPECT_EQ(WaitChild(pid, 5000), 3);
}

TEST(LocalConsole, StopAndContinueGivesTheTerminalBackMeanwhile) {
    Console c;
    pid_t pid = StartChild([&] { return ConsoleThenWait(c, 0); });
    ReadUntil(c.master, "READY", 3000);
    kill(pid, SIGTSTP);
    poll(nullptr, 0, 200);
    EXPECT_TRUE(c.Restored());
    kill(pid, SIGCONT);
    poll(nullptr, 0, 200);
    EXPECT_TRUE(c.Raw());
    ASSERT_EQ(write(c.master, "q", 1), 1);
    EXPECT_EQ(WaitChild(pid, 5000), 0);
    EXPECT_TRUE(c.Restored());
}

// The child shows each key it reads as text: "<27>" for 27, "<0,72>" for a
// special key.
int EchoKeys(const Console& c, int count) {
    c.Become("C");
    Platform::LocalConsoleInit(true);
    Platform::LocalWrite("READY");
    int seen = 0;
    while (seen < count) {
        Platform::WaitForInput(100, false);
        while (Platform::LocalKeyWaiting()) {
            int key = Platform::LocalReadKey();
            std::string shown = "<";
            shown += std::to_string(key);
            if (key == 0) shown.append(",").append(std::to_string(Platform::LocalReadKey()));
            Platform::LocalWrite(shown + ">");
            ++seen;
        }
    }
    Platform::ExitProgram(0);
}

TEST(LocalConsole, KeysFromARealTerminal) {
    Console c;
    pid_t pid = StartChild([&] { return EchoKeys(c, 8); });
    ReadUntil(c.master, "READY", 3000);
    auto type = [&](const char* bytes) {
        ASSERT_EQ(write(c.master, bytes, std::strlen(bytes)), static_cast<ssize_t>(std::strlen(bytes)));
    };
    type("\x1b[A");       // Up
    type("a\x7f\r\n");    // a, Backspace, Enter, Enter
    type("\x1b");         // a lone ESC: 27 after its time
    std::string lone = ReadUntil(c.master, "<27>", 2000);
    EXPECT_NE(lone.find("<27>"), std::string::npos);
    // Del, whole: a pause of the test's own inside it would race the
    // door's timeout. A sequence cut in two is shown where the door is held
    // up, so that no pause can matter (...WhileTheProgramWasHeldUpIsOneKey).
    type("\x1b[3~");
    type("\x1b[1;2P");    // a key no row names
    std::string got = lone + ReadUntil(c.master, "<0,255>", 3000);
    EXPECT_EQ(got.substr(0, got.find("\x1b[0m")), "<0,72><97><8><13><13><27><0,83><0,255>");
    EXPECT_EQ(WaitChild(pid, 5000), 0);
}

// Bytes waiting to be read on the console's input.
int Waiting(const Console& c) {
    int n = 0;
    return ioctl(c.slave, FIONREAD, &n) == 0 ? n : -1;
}

// Waits until the condition holds; false when it did not within timeoutMs.
bool WaitFor(const std::function<bool()>& holds, int timeoutMs) {
    long long end = PlatformTest::NowMs() + timeoutMs;
    while (!holds()) {
        if (PlatformTest::NowMs() > end) return false;
        poll(nullptr, 0, 1);
    }
    return true;
}

// A sequence whose end comes while the program is held up elsewhere (here
// writing to a console that takes nothing) is still one key: the end was
// there to read when the program looked again, however late that was. On
// a busy machine, or behind a slow terminal, a cursor key must not turn
// into ESC and letters that are commands of their own.
TEST(LocalConsole, ASequenceEndedWhileTheProgramWasHeldUpIsOneKey) {
    Console c;
    pid_t pid = StartChild([&] {
        c.Become("C");
        Platform::LocalConsoleInit(true);
        Platform::LocalWrite("READY");
        for (int seen = 0; seen < 2;) {
            Platform::WaitForInput(100, false);
            while (Platform::LocalKeyWaiting()) {
                int key = Platform::LocalReadKey();
                ++seen;
                // More than the terminal holds: the write waits for the test.
                if (key == 'b') Platform::LocalWrite(std::string(1 << 18, '.'));
                std::string shown = "<" + std::to_string(key);
                if (key == 0) shown += "," + std::to_string(Platform::LocalReadKey());
                Platform::LocalWrite(shown + ">");
            }
        }
        Platform::ExitProgram(0);
        return 0;
    });
    ReadUntil(c.master, "READY", 3000);
    ASSERT_EQ(write(c.master, "b\x1b[", 3), 3);
    // Read by the program, which now waits on its full screen.
    pollfd out{c.master, POLLIN, 0};
    ASSERT_TRUE(WaitFor([&] { return poll(&out, 1, 0) > 0 && Waiting(c) == 0; }, 5000));
    poll(nullptr, 0, 200);
    ASSERT_EQ(write(c.master, "3~", 2), 2);
    ASSERT_TRUE(WaitFor([&] { return Waiting(c) == 2; }, 5000));
    std::string got = ReadUntil(c.master, "\x1b[0m", 10000);
    std::size_t dots = got.rfind('.');
    EXPECT_EQ(got.substr(dots == std::string::npos ? 0 : dots + 1, got.find("\x1b[0m") - dots - 1),
              "<98><0,83>");
    EXPECT_EQ(WaitChild(pid, 5000), 0);
}

TEST(LocalConsole, CodePage437BecomesUtf8InAUtf8Locale) {
    for (const char* locale : {"C.UTF-8", "C"}) {
        Console c;
        pid_t pid = StartChild([&] {
            c.Become(locale);
            Platform::LocalConsoleInit(true);
            Platform::LocalWrite("\x1b[1;36m\xc9\xcd\xbb\xfe" "END");
            Platform::ExitProgram(0);
            return 0;
        });
        std::string got = ReadUntil(c.master, "END", 3000);
        EXPECT_EQ(WaitChild(pid, 5000), 0);
        if (std::string(locale) == "C")
            EXPECT_EQ(got.substr(0, got.find("END") + 3), "\x1b[1;36m\xc9\xcd\xbb\xfe" "END");
        else
            EXPECT_EQ(got.substr(0, got.find("END") + 3), "\x1b[1;36m╔═╗■END");
    }
}

TEST(LocalConsole, OutputGoesOutAtTheWaitNotBefore) {
    Console c;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = StartChild([&] {
        c.Become("C");
        Platform::LocalConsoleInit(true);
        Platform::LocalWrite("one ");
        Platform::LocalWrite("two");
        char go;
        if (read(fds[0], &go, 1) != 1) return 9;
        Platform::WaitForInput(10, false);
        poll(nullptr, 0, 10000);
        return 0;
    });
    EXPECT_EQ(ReadFor(c.master, 200), "");
    ASSERT_EQ(write(fds[1], "g", 1), 1);
    EXPECT_EQ(ReadUntil(c.master, "two", 3000), "one two");
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitChild(pid, 5000), 128 + SIGTERM);
    close(fds[0]);
    close(fds[1]);
}

long long CpuMs() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000LL +
           (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000;
}

// Waits ten times as the door waits, in the child; fails when the waits
// came back early (the first may end at once, finding the input's end) or
// used the CPU.
int WaitsIdle() {
    long long start = PlatformTest::NowMs();
    long long cpu = CpuMs();
    for (int i = 0; i < 10; ++i) {
        Platform::WaitForInput(100, false);
        while (Platform::LocalKeyWaiting()) Platform::LocalReadKey();
    }
    if (PlatformTest::NowMs() - start < 850) return 20;
    if (CpuMs() - cpu > 50) return 21;
    return 0;
}

TEST(LocalConsole, InputThatEndedIsNoMoreKeysAndNoSpin) {
    Console c;   // for its output only
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "ab\x1b", 3), 3);
    close(fds[1]);
    pid_t pid = StartChild([&] {
        c.Become("C");
        dup2(fds[0], STDIN_FILENO);
        Platform::LocalConsoleInit(true);
        std::string keys;
        for (int i = 0; i < 5; ++i) {
            Platform::WaitForInput(100, false);
            while (Platform::LocalKeyWaiting()) keys += static_cast<char>(Platform::LocalReadKey());
        }
        if (keys != "ab\x1b") return 10;
        if (Platform::LocalInputFd() != -1) return 11;
        if (Platform::HangupReceived()) return 12;   // a pipe that ends is no hang-up
        return WaitsIdle();
    });
    EXPECT_EQ(WaitChild(pid, 10000), 0);
    close(fds[0]);
}

TEST(LocalConsole, DevNullAndClosedInputDoNotSpin) {
    for (bool closed : {false, true}) {
        Console c;
        pid_t pid = StartChild([&] {
            c.Become("C");
            if (closed)
                close(STDIN_FILENO);
            else
                dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
            Platform::LocalConsoleInit(true);
            return WaitsIdle();
        });
        EXPECT_EQ(WaitChild(pid, 10000), 0) << (closed ? "closed" : "/dev/null");
    }
}

TEST(LocalConsole, TerminalThatGoesAwayIsAHangup) {
    Console c;
    pid_t pid = StartChild([&] {
        c.Become("C");
        close(c.slave);
        close(c.master);
        Platform::LocalConsoleInit(true);
        Platform::LocalWrite("READY");
        Platform::LocalFlush();
        for (int i = 0; i < 50 && !Platform::HangupReceived(); ++i) {
            Platform::WaitForInput(100, false);
            while (Platform::LocalKeyWaiting()) Platform::LocalReadKey();
        }
        return Platform::HangupReceived() ? 0 : 10;
    });
    ReadUntil(c.master, "READY", 3000);
    close(c.master);
    c.master = -1;
    EXPECT_EQ(WaitChild(pid, 10000), 0);
}

TEST(LocalConsole, NoConsoleDrawsNothingAndReportsOnStandardError) {
    Console c;
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = StartChild([&] {
        c.Become("C");
        dup2(err[1], STDERR_FILENO);
        Platform::LocalConsoleInit(false);
        Platform::LocalWrite("drawn");
        Platform::LocalFlush();
        if (Platform::LocalKeyWaiting() || Platform::LocalInputFd() != -1) return 10;
        Platform::ReportLocal("Carrier lost");
        Platform::ExitProgram(1);
    });
    EXPECT_EQ(WaitChild(pid, 5000), 1);
    close(err[1]);
    EXPECT_EQ(ReadFor(c.master, 100), "");
    EXPECT_EQ(ReadFor(err[0], 100), "Carrier lost\r\n");
    close(err[0]);
    EXPECT_TRUE(c.Restored());
}

}  // namespace
