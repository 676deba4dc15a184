// The door with the caller on its standard input and output
// (KIVRA_PORT=stdio), as a BBS that bridges its caller through pipes runs
// it: the form goes out on standard output byte for byte as a caller's line
// gets it, keys come from standard input, nothing is written anywhere else
// (no standard error on a normal run, no terminal, no file but Users.Bbs),
// and the end of standard input is a lost carrier.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/pty_process.h"
#include "tests/support/script_runner.h"

namespace {

using Clock = std::chrono::steady_clock;
using E2e::EscapeBytes;
using Fixtures::BbsFolder;
using Fixtures::MakeUser;

constexpr int kTimeoutMs = 8000;

// The door's frame row as a caller's terminal receives it.
const std::string kTopRow =
    "\xDA" + std::string(45, '\xC4') + "\xC2" + std::string(31, '\xC4') + "\xBF";
// The command prompt cleared for the next key: the door has sent all of
// the form and waits.
const std::string kPrompt = "\x1b[20;37f\x1b[0;1;36m" + std::string(42, ' ') + "\x1b[20;37f";

// The door on three pipes, with a pseudo-terminal of its own as its
// controlling terminal, so that anything it drew on "the" terminal would
// be seen.
struct PipedDoor {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1, tty = -1;
    int ttySlave = -1;   // held, so that the terminal is not hung up under the door
    // The door's own ends, held by the test too, for their file flags.
    int doorIn = -1, doorOut = -1;
    std::string outBytes, errBytes, ttyBytes;
    bool exited = false;
    int exitCode = -1;

    PipedDoor() = default;
    PipedDoor(const PipedDoor&) = delete;
    PipedDoor& operator=(const PipedDoor&) = delete;
    ~PipedDoor() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (int fd : {in, out, err, tty, ttySlave, doorIn, doorOut})
            if (fd >= 0) close(fd);
    }
};

// How the caller reaches the door's standard input and output.
enum class Bridge {
    Pipes,    // KIVRA_PORT=stdio on two pipes
    Socket,   // inetd style: one socket as standard input and output, KIVRA_PORT=fd:0
    SocketAsStdio,  // socat style: the same socket, KIVRA_PORT=stdio
};

// Where the door's standard error goes: a pipe of its own, or the caller's
// socket (inetd gives it as all three).
enum class ErrorOut { Pipe, Line };

bool StartPiped(PipedDoor& d, const BbsFolder& bbs, Bridge bridge = Bridge::Pipes,
                const std::vector<std::string>& extraEnv = {}, ErrorOut errorOut = ErrorOut::Pipe,
                std::string port = "1") {
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC) ||
        openpty(&d.tty, &d.ttySlave, nullptr, nullptr, nullptr))
        return false;
    if (bridge != Bridge::Pipes) {
        // The door's end stands where the pipes' ends would; the test's end
        // serves as both of its own.
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair)) return false;
        close(inPipe[0]);
        close(inPipe[1]);
        close(outPipe[0]);
        close(outPipe[1]);
        inPipe[0] = pair[1];
        outPipe[1] = dup(pair[1]);
        inPipe[1] = pair[0];
        outPipe[0] = dup(pair[0]);
    }
    std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "TERM=xterm",
                                    // A UTF-8 locale: the caller still gets code page 437.
                                    "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "RA=" + bbs.Dir(),
                                    bridge == Bridge::Socket ? "KIVRA_PORT=fd:0" : "KIVRA_PORT=stdio"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& var : env) envp.push_back(var.data());
    envp.push_back(nullptr);
    std::string program = KIVRA_EXE;
    char* argv[] = {program.data(), port.data(), nullptr};
    d.pid = fork();
    if (d.pid == 0) {
        setsid();
        ioctl(d.ttySlave, TIOCSCTTY, 0);
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errorOut == ErrorOut::Line ? inPipe[0] : errPipe[1], 2);
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        E2e::ResetChildSignals();
        if (chdir(bbs.Dir().c_str()) == 0) execve(argv[0], argv, envp.data());
        _exit(127);
    }
    d.doorIn = inPipe[0];
    d.doorOut = outPipe[1];
    close(errPipe[1]);
    d.in = inPipe[1];
    d.out = outPipe[0];
    d.err = errPipe[0];
    for (int fd : {d.out, d.err, d.tty}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return d.pid > 0;
}

void Drain(int& fd, std::string& into) {
    char buffer[4096];
    for (;;) {
        ssize_t n = fd >= 0 ? read(fd, buffer, sizeof buffer) : -1;
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
        } else {
            // End of a pipe; EIO on the terminal once no one holds it.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                if (fd >= 0) close(fd);
                fd = -1;
            }
            return;
        }
    }
}

// Collects what came on the three outputs, waiting at most timeoutMs.
void Pump(PipedDoor& d, int timeoutMs) {
    pollfd fds[3];
    nfds_t count = 0;
    for (int fd : {d.out, d.err, d.tty})
        if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    if (count > 0) poll(fds, count, d.exited ? 0 : timeoutMs);
    Drain(d.out, d.outBytes);
    Drain(d.err, d.errBytes);
    Drain(d.tty, d.ttyBytes);
    int status = 0;
    if (!d.exited && waitpid(d.pid, &status, WNOHANG) == d.pid) {
        d.exited = true;
        d.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        Drain(d.out, d.outBytes);
        Drain(d.err, d.errBytes);
        Drain(d.tty, d.ttyBytes);
    }
}

// Waits for bytes on standard output after from; gives where they end, or
// npos.
std::size_t WaitOut(PipedDoor& d, const std::string& bytes, std::size_t from = 0) {
    auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    for (;;) {
        std::size_t at = d.outBytes.find(bytes, from);
        if (at != std::string::npos) return at + bytes.size();
        if (d.exited || Clock::now() >= deadline) return std::string::npos;
        Pump(d, 20);
    }
}

bool WaitExit(PipedDoor& d) {
    auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (!d.exited && Clock::now() < deadline) Pump(d, 20);
    return d.exited;
}

void Type(PipedDoor& d, const std::string& keys) {
    ASSERT_EQ(write(d.in, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// Every file under the folder with its bytes.
std::map<std::string, std::string> FolderFiles(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        files[entry.path().string()] = entry.is_regular_file()
                                           ? Fixtures::ReadFileBytes(entry.path().string())
                                           : "(not a file)";
    return files;
}

// The second user's name holds byte 255, which in telnet would be IAC: on
// standard I/O it is one byte like any other.
BbsFolder TwoUsers() {
    return BbsFolder({.users = {MakeUser({.name = "ANNA LIND", .location = "OSLO", .security = 10}),
                                MakeUser({.name = "BO\xFF" "BERG", .security = 10})},
                      .exitInfo = Fixtures::ExitInfoFields{.firstWord = 1, .callerSecurity = 100}});
}

TEST(StdioDoor, FormArrivesOnStandardOutputAsACallersLineGetsIt) {
    BbsFolder bbs = TwoUsers();
    // What a caller on a terminal line receives up to the first command
    // prompt, the reference for every byte.
    E2e::Session line;
    ASSERT_TRUE(E2e::StartDoor(line, bbs, {.args = {"1"}, .callerLine = true,
                                           .localInput = E2e::LocalInput::DevNull}));
    auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (line.process.lineBytes.find(kPrompt) == std::string::npos && Clock::now() < deadline)
        E2e::SessionPump(line, 20);
    std::size_t lineEnd = line.process.lineBytes.find(kPrompt);
    ASSERT_NE(lineEnd, std::string::npos) << E2e::SessionDump(line);
    std::string reference = line.process.lineBytes.substr(0, lineEnd + kPrompt.size());

    PipedDoor d;
    ASSERT_TRUE(StartPiped(d, bbs));
    std::size_t end = WaitOut(d, kPrompt);
    ASSERT_NE(end, std::string::npos) << EscapeBytes(d.outBytes) << "\nstderr: " << d.errBytes;
    EXPECT_EQ(EscapeBytes(d.outBytes.substr(0, end)), EscapeBytes(reference));
    // The frame in code page 437 though the locale is UTF-8, and the first
    // user on the form.
    EXPECT_NE(d.outBytes.find(kTopRow), std::string::npos);
    EXPECT_EQ(d.outBytes.find("\xE2\x94\x8C"), std::string::npos) << "no UTF-8 box drawing";
    EXPECT_NE(d.outBytes.find("ANNA LIND"), std::string::npos);

    // ">" shows the next user, byte 255 of the name as it is.
    Type(d, ">");
    std::size_t next = WaitOut(d, "BO\xFF" "BERG", end);
    EXPECT_NE(next, std::string::npos) << EscapeBytes(d.outBytes.substr(end));
    EXPECT_EQ(d.outBytes.find("\xFF\xFF"), std::string::npos);
    close(d.in);
    d.in = -1;
    ASSERT_TRUE(WaitExit(d));
}

TEST(StdioDoor, KeysFromStandardInputEditAndNothingElseIsWritten) {
    BbsFolder bbs = TwoUsers();
    std::string usersBefore = bbs.UsersBytes();
    std::map<std::string, std::string> before = FolderFiles(bbs.Dir());
    PipedDoor d;
    ASSERT_TRUE(StartPiped(d, bbs));
    std::size_t at = WaitOut(d, kPrompt);
    ASSERT_NE(at, std::string::npos) << EscapeBytes(d.outBytes);
    Type(d, ">");
    at = WaitOut(d, "BO\xFF" "BERG", at);
    ASSERT_NE(at, std::string::npos);
    at = WaitOut(d, kPrompt, at);
    ASSERT_NE(at, std::string::npos);
    // A new name over the old one. The field takes no byte 255, but the
    // bytes around it still arrive: IAC WILL is no command on this input.
    Type(d, "n" "CY \xFF\xFB" "NEWER\r" "q");
    // Standard input stays open until the door has gone: its end would be
    // a lost carrier.
    ASSERT_TRUE(WaitExit(d)) << EscapeBytes(d.outBytes.substr(at));
    EXPECT_EQ(d.exitCode, 0) << "stderr: " << d.errBytes;
    std::vector<UserRecord> users = bbs.Users();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[1].Name.Str(), "CY NEWER");
    EXPECT_EQ(Fixtures::RecordBytes(users[0]), usersBefore.substr(0, kUserRecordSize));

    EXPECT_EQ(d.errBytes, "") << "standard error on a normal run";
    EXPECT_EQ(EscapeBytes(d.ttyBytes), "") << "output on the controlling terminal";
    std::map<std::string, std::string> after = FolderFiles(bbs.Dir());
    after.erase(bbs.UsersPath());
    before.erase(bbs.UsersPath());
    EXPECT_EQ(after, before) << "a file other than Users.Bbs changed, came or went";
}

TEST(StdioDoor, EndOfStandardInputIsALostCarrier) {
    BbsFolder bbs = TwoUsers();
    std::string usersBefore = bbs.UsersBytes();
    PipedDoor d;
    ASSERT_TRUE(StartPiped(d, bbs));
    std::size_t at = WaitOut(d, kPrompt);
    ASSERT_NE(at, std::string::npos) << EscapeBytes(d.outBytes);
    // An edit not yet written: lost with the caller.
    Type(d, "n" "GONE\r");
    ASSERT_NE(WaitOut(d, "GONE", at), std::string::npos);
    at = WaitOut(d, kPrompt, at);
    ASSERT_NE(at, std::string::npos);
    close(d.in);
    d.in = -1;
    ASSERT_TRUE(WaitExit(d));
    EXPECT_EQ(d.exitCode, 1);
    EXPECT_NE(d.errBytes.find("Carrier lost"), std::string::npos) << "stderr: " << d.errBytes;
    EXPECT_EQ(d.outBytes.find("Carrier lost"), std::string::npos)
        << "the report is not the caller's";
    EXPECT_EQ(EscapeBytes(d.ttyBytes), "");
    EXPECT_EQ(bbs.UsersBytes(), usersBefore);
}

// Keys that arrive together with the end of the input are not the
// caller's: on a modem line they are often noise, and noise must never
// toggle a switch and be saved. The door is stopped while the keys and the
// end go in, so it meets both at once: "nBOB\rq" is never carried out, the
// door ends as at any lost carrier, and Users.Bbs keeps every byte.
TEST(StdioDoor, KeysThatCameWithTheEndOfInputAreNotTaken) {
    for (Bridge bridge : {Bridge::Pipes, Bridge::Socket}) {
        SCOPED_TRACE(bridge == Bridge::Pipes ? "KIVRA_PORT=stdio" : "KIVRA_PORT=fd:0, a socket");
        BbsFolder bbs = TwoUsers();
        const std::string usersBefore = bbs.UsersBytes();
        PipedDoor d;
        ASSERT_TRUE(StartPiped(d, bbs, bridge));
        std::size_t at = WaitOut(d, kPrompt);
        ASSERT_NE(at, std::string::npos) << EscapeBytes(d.outBytes) << "\nstderr: " << d.errBytes;
        ASSERT_EQ(kill(d.pid, SIGSTOP), 0);
        int status = 0;
        ASSERT_EQ(waitpid(d.pid, &status, WUNTRACED), d.pid);
        ASSERT_TRUE(WIFSTOPPED(status));
        Type(d, "nBOB\rq");
        close(d.in);
        d.in = -1;
        if (bridge == Bridge::Socket) {
            close(d.out);
            d.out = -1;
        }
        ASSERT_EQ(kill(d.pid, SIGCONT), 0);
        ASSERT_TRUE(WaitExit(d));
        EXPECT_EQ(d.exitCode, 1) << "stderr: " << d.errBytes;
        EXPECT_NE(d.errBytes.find("Carrier lost"), std::string::npos) << "stderr: " << d.errBytes;
        EXPECT_TRUE(bbs.UsersBytes() == usersBefore)
            << "Users.Bbs changed; record 0 is now " << bbs.Users()[0].Name.Str();
        EXPECT_EQ(d.outBytes.find("BOB", at), std::string::npos) << "no key was echoed";
    }
}

// A sysop's local logon through a BBS that hands doors standard I/O: there
// is no caller's line, so the bridge is the console. Its bytes go out as
// code page 437, and its end is a hang-up, so the door never waits for ever.
TEST(StdioDoor, ALocalLogonHasTheBridgeAsItsConsole) {
    for (bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "q" : "end of input");
        BbsFolder bbs({.users = {MakeUser({.name = "ANNA LIND", .security = 10})}});
        std::string usersBefore = bbs.UsersBytes();
        PipedDoor d;
        ASSERT_TRUE(StartPiped(d, bbs));
        const std::string localPrompt =
            "\x1b[20;37H\x1b[0;1;36m" + std::string(42, ' ') + "\x1b[20;37H";
        std::size_t at = WaitOut(d, localPrompt);
        ASSERT_NE(at, std::string::npos) << EscapeBytes(d.outBytes) << "\nstderr: " << d.errBytes;
        EXPECT_NE(d.outBytes.find(kTopRow), std::string::npos);
        EXPECT_NE(d.outBytes.find("ANNA LIND"), std::string::npos);
        if (quit) Type(d, "q");
        close(d.in);
        d.in = -1;
        ASSERT_TRUE(WaitExit(d));
        EXPECT_EQ(d.exitCode, quit ? 0 : 1) << "stderr: " << d.errBytes;
        EXPECT_EQ(d.errBytes.find("Carrier lost") != std::string::npos, !quit) << d.errBytes;
        EXPECT_EQ(bbs.UsersBytes(), usersBefore);
        EXPECT_EQ(EscapeBytes(d.ttyBytes), "");
    }
}

// Started inetd style, the caller's socket is also standard input and
// output: the door has no console then, and the caller gets only his own
// bytes, never the console's copy of the form.
TEST(StdioDoor, ASocketOnStandardIoIsTheCallersAlone) {
    BbsFolder bbs = TwoUsers();
    PipedDoor d;
    ASSERT_TRUE(StartPiped(d, bbs, Bridge::Socket));
    std::size_t at = WaitOut(d, kPrompt);
    ASSERT_NE(at, std::string::npos) << EscapeBytes(d.outBytes) << "\nstderr: " << d.errBytes;
    EXPECT_EQ(d.outBytes.find("\x1b[2J\x1b[H"), std::string::npos) << "the console's clear";
    EXPECT_EQ(d.outBytes.find("\x1b[20;37H"), std::string::npos) << "the console's prompt";
    EXPECT_EQ(d.outBytes.find(kTopRow), d.outBytes.rfind(kTopRow)) << "the form once";
    Type(d, "q");
    ASSERT_TRUE(WaitExit(d));
    EXPECT_EQ(d.exitCode, 0) << "stderr: " << d.errBytes;
}

// A bridge that stops reading the door's standard output: the door never
// blocks on it, ends as an idle caller within the limit with the record
// written back, and hands both descriptors back with their file flags as
// the bridge gave them.
TEST(StdioDoor, ABridgeThatStopsReadingNeverHoldsTheDoor) {
    for (Bridge bridge : {Bridge::Pipes, Bridge::Socket}) {
        SCOPED_TRACE(bridge == Bridge::Pipes ? "two pipes" : "one socket");
        BbsFolder bbs = TwoUsers();
        PipedDoor d;
        ASSERT_TRUE(StartPiped(d, bbs, bridge, {"KIVRA_IDLE_TIMEOUT=3"}));
        const int inFlags = fcntl(d.doorIn, F_GETFL), outFlags = fcntl(d.doorOut, F_GETFL);
        std::size_t at = WaitOut(d, kPrompt);
        ASSERT_NE(at, std::string::npos) << EscapeBytes(d.outBytes);
        // Blind from here: moves there and back, the info view and back,
        // then an edit the idle end must write.
        std::string keys;
        for (int i = 0; i < 200; ++i) keys += "><";
        for (int i = 0; i < 300; ++i) keys += "x ";
        Type(d, keys + "nSTALLED  \r");
        const auto typed = Clock::now();
        int status = 0;
        while (Clock::now() - typed < std::chrono::seconds(12) && waitpid(d.pid, &status, WNOHANG) != d.pid)
            poll(nullptr, 0, 20);
        d.exited = WIFEXITED(status) || WIFSIGNALED(status);
        ASSERT_TRUE(d.exited) << "the door was held by a bridge that reads nothing";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_LT(Clock::now() - typed, std::chrono::seconds(3 + 5));
        std::vector<UserRecord> users = bbs.Users();
        ASSERT_EQ(users.size(), 2u);
        EXPECT_EQ(users[0].Name.Str(), "STALLED");
        EXPECT_EQ(fcntl(d.doorIn, F_GETFL), inFlags);
        EXPECT_EQ(fcntl(d.doorOut, F_GETFL), outFlags);
        EXPECT_EQ(outFlags & O_NONBLOCK, 0);
    }
}

// Where a word for the sysop on standard error ends up: said where
// standard error is a file of its own, never where it is the caller's line.
struct ErrorOutCase {
    const char* what;
    Bridge bridge;
    ErrorOut errorOut;
    bool said;
};
const ErrorOutCase kErrorOutCases[] = {
    {"standard I/O on pipes, standard error a pipe of its own", Bridge::Pipes, ErrorOut::Pipe, true},
    {"a socket, standard error a pipe of its own", Bridge::Socket, ErrorOut::Pipe, true},
    {"a socket that is standard error too", Bridge::Socket, ErrorOut::Line, false},
    {"a socket as standard I/O that is standard error too", Bridge::SocketAsStdio, ErrorOut::Line,
     false},
};

// A journal that cannot be written: its lost lines are said once at the end
// on standard error, as plain text for a log, unless standard error is the
// caller's own line.
TEST(StdioDoor, LostJournalLinesAreSaidOnStandardErrorApartFromTheLine) {
    for (const ErrorOutCase& c : kErrorOutCases) {
        SCOPED_TRACE(c.what);
        BbsFolder bbs = TwoUsers();
        const std::string journal = bbs.Path("kivra.journal");
        ASSERT_EQ(mkdir(journal.c_str(), 0755), 0);
        PipedDoor d;
        ASSERT_TRUE(StartPiped(d, bbs, c.bridge, {"KIVRA_JOURNAL=" + journal}, c.errorOut));
        ASSERT_NE(WaitOut(d, kPrompt), std::string::npos) << EscapeBytes(d.outBytes) << "\nstderr: " << d.errBytes;
        Type(d, "lBODO\r>q");
        ASSERT_TRUE(WaitExit(d));
        EXPECT_EQ(d.exitCode, 0);
        // The edit's line and the end's.
        const std::string said = "kivra: 2 journal lines could not be written: " + journal + ": it cannot be opened\n";
        EXPECT_EQ(EscapeBytes(d.errBytes), EscapeBytes(c.said ? said : "")) << "standard error";
        EXPECT_EQ(d.outBytes.find("journal lines"), std::string::npos) << "said to the caller";
        EXPECT_EQ(bbs.Users()[0].Location.Str(), "BODO");
    }
}

// A fatal end while the caller holds standard I/O, before the line is open
// (no port number) and after (no Users.Bbs): the message goes to standard
// error and the journal, and never to the caller, also when standard error
// is the caller's own socket.
TEST(StdioDoor, AFatalMessageNeverReachesTheCaller) {
    const struct {
        const char* what;
        const char* port;  // the door's argument
        int code;
        std::string message;
    } fatals[] = {
        {"no port number", "", 2, "Missing or bad Portnumber"},
        {"no Users.Bbs", "1", 4, "Users.Bbs Not found in path pointed to by Config.Ra"},
    };
    for (const auto& f : fatals) {
        for (const ErrorOutCase& c : kErrorOutCases) {
            SCOPED_TRACE(std::string(f.what) + ", " + c.what);
            BbsFolder bbs({.writeUsers = false,
                           .exitInfo = Fixtures::ExitInfoFields{.firstWord = 1, .callerSecurity = 100}});
            const std::string journal = bbs.Path("kivra.journal");
            PipedDoor d;
            ASSERT_TRUE(StartPiped(d, bbs, c.bridge, {"KIVRA_JOURNAL=" + journal}, c.errorOut, f.port));
            ASSERT_TRUE(WaitExit(d));
            EXPECT_EQ(d.exitCode, f.code) << "stderr: " << d.errBytes;
            EXPECT_EQ(d.errBytes.find(f.message) != std::string::npos, c.said)
                << "stderr: " << d.errBytes;
            EXPECT_EQ(d.outBytes.find(f.message), std::string::npos)
                << "said to the caller: " << EscapeBytes(d.outBytes);
            const std::string ended = "ended, code " + std::to_string(f.code) + ": " + f.message;
            EXPECT_NE(Fixtures::ReadFileBytes(journal).find(ended), std::string::npos)
                << Fixtures::ReadFileBytes(journal);
            EXPECT_FALSE(Fixtures::FileExists(bbs.UsersPath()));
        }
    }
}

}  // namespace
