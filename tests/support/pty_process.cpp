// A program under test on pseudo-terminals. The test keeps each slave open as
// well as its master: the console's settings can then be read after the
// program is gone, and bytes the program wrote just before its end stay
// readable instead of being lost with the last close of the slave.
#include "tests/support/pty_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace E2e {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// A clean environment: nothing of the test's own leaks into the program
// (an RA or KIVRA_PORT of the machine running the tests least of all).
std::vector<std::string> BuildEnvironment(const SpawnOptions& options,
                                          const std::string& linePath) {
    std::vector<std::pair<std::string, std::string>> vars = {
        {"PATH", "/usr/local/bin:/usr/bin:/bin"},
        {"HOME", getenv("HOME") ? getenv("HOME") : "/"},
        {"TERM", "xterm"},
        {"LANG", options.utf8 ? "C.UTF-8" : "C"},
        {"LC_ALL", options.utf8 ? "C.UTF-8" : "C"},
    };
    if (!linePath.empty()) vars.push_back({"KIVRA_PORT", linePath});
    // The sanitizers' options of a sanitizer run pass on, so that a report
    // inside the program ends it the way the run asks (an abort, a signal no
    // test expects) rather than with an exit code a test might expect.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (getenv(name)) vars.push_back({name, getenv(name)});
    for (const auto& [name, value] : options.env) {
        bool replaced = false;
        for (auto& var : vars)
            if (var.first == name) { var.second = value; replaced = true; }
        if (!replaced) vars.push_back({name, value});
    }
    std::vector<std::string> env;
    for (const auto& [name, value] : vars)
        if (!value.empty()) env.push_back(name + "=" + value);
    return env;
}

// Reads what is there without waiting. False when the side has nothing more
// to give (EIO: every slave closed).
bool Drain(int fd, std::string& into) {
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) { into.append(buffer, static_cast<std::size_t>(n)); continue; }
        if (n < 0 && errno == EINTR) continue;
        return !(n == 0 || (n < 0 && errno == EIO));
    }
}

void NoteExit(PtyProcess& p, int status) {
    p.exited = true;
    if (WIFEXITED(status)) {
        p.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        p.termSignal = WTERMSIG(status);
        p.exitCode = 128 + p.termSignal;
    }
}

void CheckExit(PtyProcess& p) {
    if (p.exited || p.pid <= 0) return;
    int status = 0;
    if (waitpid(p.pid, &status, WNOHANG) == p.pid) NoteExit(p, status);
}

}  // namespace

const char* SideName(Side side) { return side == Side::Local ? "local" : "line"; }

PtyProcess::~PtyProcess() {
    if (pid > 0 && !exited) {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    CloseFd(localMaster);
    CloseFd(localSlave);
    CloseFd(lineMaster);
    CloseFd(lineSlave);
}

void ResetChildSignals() {
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool PtySpawn(PtyProcess& p, const SpawnOptions& options, std::string& error) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(options.columns);
    size.ws_row = static_cast<unsigned short>(options.rows);
    // No settings given: the console starts as the kernel makes every new
    // terminal (cooked, echoing), which is what a sysop's shell has.
    if (openpty(&p.localMaster, &p.localSlave, nullptr, nullptr, &size) != 0) {
        error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    SetNonBlocking(p.localMaster);
    fcntl(p.localSlave, F_SETFD, FD_CLOEXEC);
    tcgetattr(p.localSlave, &p.localSettingsBefore);
    if (options.callerLine) {
        if (openpty(&p.lineMaster, &p.lineSlave, nullptr, nullptr, &size) != 0) {
            error = std::string("openpty (line): ") + std::strerror(errno);
            return false;
        }
        SetNonBlocking(p.lineMaster);
        fcntl(p.lineSlave, F_SETFD, FD_CLOEXEC);
        // As a BBS's serial port is set: hang-up (DTR low) on the last close.
        termios line{};
        if (tcgetattr(p.lineSlave, &line) == 0) {
            line.c_cflag |= HUPCL;
            tcsetattr(p.lineSlave, TCSANOW, &line);
        }
        tcgetattr(p.lineSlave, &p.lineSettingsBefore);
        char* name = ptsname(p.lineMaster);
        p.lineSlavePath = name ? name : "";
    }

    std::vector<std::string> env = BuildEnvironment(options, p.lineSlavePath);
    std::vector<char*> envp;
    for (std::string& var : env) envp.push_back(var.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {options.program};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The child reports a failed exec through this pipe; a successful exec
    // closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    int devNull = options.localInput == LocalInput::DevNull ? open("/dev/null", O_RDONLY) : -1;

    pid_t pid = fork();
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (pid == 0) {
        setsid();
        ioctl(p.localSlave, TIOCSCTTY, 0);
        dup2(devNull >= 0 ? devNull : p.localSlave, 0);
        dup2(p.localSlave, 1);
        dup2(p.localSlave, 2);
        long maxFd = sysconf(_SC_OPEN_MAX);
        if (maxFd < 0 || maxFd > 4096) maxFd = 4096;
        for (int fd = 3; fd < maxFd; ++fd) {
            bool inherit = fd == report[1];
            for (int kept : options.inheritFds) inherit = inherit || fd == kept;
            if (!inherit) close(fd);
        }
        for (int kept : options.inheritFds) fcntl(kept, F_SETFD, 0);
        ResetChildSignals();
        int failed = 0;
        if (options.fileSizeLimit != 0) {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = options.fileSizeLimit;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) failed = errno;
        }
        if (options.umask >= 0) umask(static_cast<mode_t>(options.umask));
        if (!failed && !options.workDir.empty() && chdir(options.workDir.c_str()) != 0) failed = errno;
        if (!failed) {
            execve(options.program.c_str(), argv.data(), envp.data());
            failed = errno;
        }
        ssize_t ignored = write(report[1], &failed, sizeof failed);
        (void)ignored;
        _exit(127);
    }
    if (devNull >= 0) close(devNull);
    close(report[1]);
    int childError = 0;
    ssize_t n;
    do n = read(report[0], &childError, sizeof childError);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    p.pid = pid;
    if (n == static_cast<ssize_t>(sizeof childError)) {
        error = "cannot start " + options.program + ": " + std::strerror(childError);
        PtyWaitExit(p, 2000);
        return false;
    }
    return true;
}

bool PtySend(PtyProcess& p, Side side, std::string_view bytes) {
    int fd = side == Side::Local ? p.localMaster : p.lineMaster;
    if (fd < 0) return false;
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) { bytes.remove_prefix(static_cast<std::size_t>(n)); continue; }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // The program is not reading; keep taking its output so that it
            // cannot block on a full screen while we block on a full input.
            if (MsLeft(deadline) == 0) return false;
            PtyPump(p, 10);
            continue;
        }
        return false;
    }
    return true;
}

bool PtyPump(PtyProcess& p, int timeoutMs) {
    std::size_t before = p.localBytes.size() + p.lineBytes.size();
    bool wasExited = p.exited;
    pollfd fds[2];
    int count = 0;
    if (p.localMaster >= 0) fds[count++] = {p.localMaster, POLLIN, 0};
    const bool readLine = p.lineMaster >= 0 && p.lineReading;
    if (readLine) fds[count++] = {p.lineMaster, POLLIN, 0};
    CheckExit(p);
    // Once the program is gone nothing more will come: no reason to wait.
    int wait = p.exited ? 0 : timeoutMs;
    if (count > 0) {
        int ready = poll(fds, static_cast<nfds_t>(count), wait);
        if (ready < 0 && errno != EINTR) ready = 0;
    } else if (wait > 0) {
        usleep(static_cast<useconds_t>(wait) * 1000);
    }
    if (p.localMaster >= 0) Drain(p.localMaster, p.localBytes);
    if (readLine) Drain(p.lineMaster, p.lineBytes);
    CheckExit(p);
    if (p.exited && !wasExited) {
        // Whatever it wrote before its end is in the buffers by now.
        if (p.localMaster >= 0) Drain(p.localMaster, p.localBytes);
        if (readLine) Drain(p.lineMaster, p.lineBytes);
    }
    return p.localBytes.size() + p.lineBytes.size() != before || p.exited != wasExited;
}

bool PtyWaitExit(PtyProcess& p, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        PtyPump(p, 20);
        if (p.exited) return true;
        if (MsLeft(deadline) == 0) return false;
    }
}

void PtySignal(PtyProcess& p, int signal) {
    if (p.pid > 0 && !p.exited) kill(p.pid, signal);
}

void PtyHangupLine(PtyProcess& p) {
    if (p.lineMaster >= 0) Drain(p.lineMaster, p.lineBytes);
    CloseFd(p.lineMaster);
}

bool PtyLocalSettings(const PtyProcess& p, termios& settings) {
    return p.localSlave >= 0 && tcgetattr(p.localSlave, &settings) == 0;
}

bool PtyLineSettings(const PtyProcess& p, termios& settings) {
    return p.lineSlave >= 0 && tcgetattr(p.lineSlave, &settings) == 0;
}

std::string TermiosDifference(const termios& a, const termios& b) {
    std::string out;
    char text[128];
    auto flag = [&](const char* name, tcflag_t x, tcflag_t y) {
        if (x == y) return;
        std::snprintf(text, sizeof text, "%s %#o -> %#o; ", name, x, y);
        out += text;
    };
    flag("c_iflag", a.c_iflag, b.c_iflag);
    flag("c_oflag", a.c_oflag, b.c_oflag);
    flag("c_cflag", a.c_cflag, b.c_cflag);
    flag("c_lflag", a.c_lflag, b.c_lflag);
    for (std::size_t i = 0; i < NCCS; ++i) {
        if (a.c_cc[i] == b.c_cc[i]) continue;
        std::snprintf(text, sizeof text, "c_cc[%zu] %u -> %u; ", i, a.c_cc[i], b.c_cc[i]);
        out += text;
    }
    if (cfgetispeed(&a) != cfgetispeed(&b) || cfgetospeed(&a) != cfgetospeed(&b))
        out += "speed differs; ";
    return out;
}

std::string EscapeBytes(std::string_view bytes) {
    std::string out;
    char hex[8];
    for (unsigned char c : bytes) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case 0x1B: out += "\\e"; break;
            default:
                if (c < 32 || c >= 127) {
                    std::snprintf(hex, sizeof hex, "\\x%02x", c);
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

}  // namespace E2e
