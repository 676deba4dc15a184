// The door behind a real telnet client, as a Linux BBS hands a telnet
// caller to a native door: the test listens on a loopback port, the
// system's telnet client connects from a pseudo-terminal, and the accepted
// socket is given to the door as KIVRA_PORT=fd:N. What the client's
// terminal shows is what the caller sees: the form in code page 437 (or, in
// a UTF-8 terminal, in UTF-8 as KIVRA_CALLER_CHARSET asks), keys that work,
// no trace of the option talk, byte 255 of a name intact, and a closed
// client ending the door with a lost carrier.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/pty_process.h"
#include "tests/support/script_runner.h"

namespace {

using Clock = std::chrono::steady_clock;
using E2e::RunScript;
using E2e::Session;
using Fixtures::BbsFolder;
using Fixtures::MakeUser;

constexpr int kTimeoutMs = 8000;

std::string TelnetClient() {
    for (const char* path : {"/usr/bin/telnet", "/bin/telnet", "/usr/local/bin/telnet"})
        if (access(path, X_OK) == 0) return path;
    return "";
}

// How the client is started. On a port of its own choosing it only
// answers the door's offers; "-PORT" makes it open the whole talk a client
// has with a telnet server (terminal type, window size, speed, line mode,
// environment, encryption, status), all of which the door must refuse
// without a trace on the screen.
enum class Talk { Answers, Full };

// The client's terminal: an ANSI-BBS terminal that reads code page 437, or
// a terminal window of today that reads UTF-8, leaves its cursor where it
// stood on a clear and answers a cursor position request.
enum class Terminal { BbsCp437, Utf8 };

// The door as a telnet BBS starts it, on the socket the listener accepted.
// Its own console (standard output and error) goes to a file; it has no
// terminal and reads no local keys.
struct SocketDoor {
    int listener = -1;
    int port = 0;
    pid_t pid = -1;
    bool exited = false;
    int exitCode = -1;
    std::vector<std::string> env;   // added to the door's environment
    Fixtures::TempFolder logs;

    SocketDoor() = default;
    SocketDoor(const SocketDoor&) = delete;
    SocketDoor& operator=(const SocketDoor&) = delete;
    ~SocketDoor() {
        if (listener >= 0) close(listener);
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string ConsolePath() const { return logs.Path("console"); }
};

bool Listen(SocketDoor& d) {
    d.listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (d.listener < 0 || bind(d.listener, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
        listen(d.listener, 1) != 0 ||
        getsockname(d.listener, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
        return false;
    d.port = ntohs(addr.sin_port);
    return true;
}

bool StartClient(Session& s, const std::string& client, const SocketDoor& d, Talk talk,
                 const BbsFolder& bbs, Terminal terminal) {
    std::string port = std::to_string(d.port);
    E2e::SpawnOptions options{.program = client};
    if (talk == Talk::Answers)
        options.args = {"127.0.0.1", port};
    else
        options.args = {"--", "127.0.0.1", "-" + port};
    // The client's terminal is the caller's. An ANSI-BBS terminal reads the
    // door's bytes as code page 437 and takes its cursor home on a clear
    // (the client's own lines, "Trying ...", leave it further down); a
    // UTF-8 terminal does neither, and answers the door's questions.
    options.utf8 = terminal == Terminal::Utf8;
    if (!E2e::StartProgram(s, options, bbs.UsersPath())) return false;
    s.local.homeOnClear = terminal == Terminal::BbsCp437;
    s.local.answers = terminal == Terminal::Utf8;
    return true;
}

// Accepts the client's connection and starts the door on it.
bool AcceptAndStartDoor(SocketDoor& d, Session& s, const BbsFolder& bbs) {
    pollfd p{d.listener, POLLIN, 0};
    auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (poll(&p, 1, 20) <= 0) {
        E2e::SessionPump(s, 0);
        if (s.process.exited || Clock::now() >= deadline) return false;
    }
    int socketFd = accept4(d.listener, nullptr, nullptr, 0);
    if (socketFd < 0) return false;
    std::string console = d.ConsolePath();
    std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "TERM=xterm",
                                    "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "RA=" + bbs.Dir(),
                                    "KIVRA_PORT=fd:" + std::to_string(socketFd)};
    env.insert(env.end(), d.env.begin(), d.env.end());
    std::vector<char*> envp;
    for (std::string& var : env) envp.push_back(var.data());
    envp.push_back(nullptr);
    std::string program = KIVRA_EXE, portArgument = "1";
    char* argv[] = {program.data(), portArgument.data(), nullptr};
    d.pid = fork();
    if (d.pid == 0) {
        setsid();
        int in = open("/dev/null", O_RDONLY);
        int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != socketFd) close(fd);
        E2e::ResetChildSignals();
        if (chdir(bbs.Dir().c_str()) == 0) execve(argv[0], argv, envp.data());
        _exit(127);
    }
    close(socketFd);
    close(d.listener);
    d.listener = -1;
    return d.pid > 0;
}

// Waits for the door's end, keeping the client's screen drawn meanwhile.
bool WaitDoorExit(SocketDoor& d, Session& s) {
    auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (!d.exited && Clock::now() < deadline) {
        int status = 0;
        if (waitpid(d.pid, &status, WNOHANG) == d.pid) {
            d.exited = true;
            d.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else {
            E2e::SessionPump(s, 20);
        }
    }
    return d.exited;
}

BbsFolder Users(std::vector<UserRecord> users) {
    return BbsFolder({.users = std::move(users),
                      .exitInfo = Fixtures::ExitInfoFields{.firstWord = 1, .callerSecurity = 100}});
}

// The client connected and the door started behind it; false (with the
// test failed, or skipped without a client) otherwise.
bool Connect(Session& s, SocketDoor& d, const BbsFolder& bbs, Talk talk = Talk::Answers,
             Terminal terminal = Terminal::BbsCp437) {
    std::string client = TelnetClient();
    if (client.empty()) return false;
    if (!Listen(d)) {
        ADD_FAILURE() << "cannot listen on a loopback port";
        return false;
    }
    if (!StartClient(s, client, d, talk, bbs, terminal)) return false;
    if (!AcceptAndStartDoor(d, s, bbs)) {
        ADD_FAILURE() << "the telnet client did not connect\n" << E2e::SessionDump(s);
        return false;
    }
    // The top row of the frame as the door sends it; the command prompt
    // cleared for the next key, the sign that the door has sent the form.
    s.names["toprow"] =
        "\xDA" + std::string(45, '\xC4') + "\xC2" + std::string(31, '\xC4') + "\xBF";
    if (terminal == Terminal::Utf8) s.names["toprow"] = E2e::Cp437TextToUtf8(s.names["toprow"]);
    s.names["prompt"] = "\x1b[20;37f\x1b[0;1;36m" + std::string(42, ' ') + "\x1b[20;37f";
    return true;
}

// Waits until the client has its terminal in character mode again after
// its own prompt: an escape typed before that would be echoed by the
// terminal as "^]".
bool ClientInCharacterMode(Session& s) {
    auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    for (;;) {
        termios now{};
        if (E2e::PtyLocalSettings(s.process, now) && (now.c_lflag & (ICANON | ECHO)) == 0)
            return true;
        if (Clock::now() >= deadline) return false;
        E2e::SessionPump(s, 5);
    }
}

#define SKIP_WITHOUT_CLIENT()                                                          \
    if (TelnetClient().empty())                                                        \
    GTEST_SKIP() << "no telnet client on this machine (Debian package telnet); "       \
                    "scripts/test installs it"

TEST(TelnetDoor, FormArrivesAndKeysEditUsersBbs) {
    SKIP_WITHOUT_CLIENT();
    BbsFolder bbs = Users({MakeUser({.name = "ANNA LIND", .location = "OSLO", .security = 10}),
                           MakeUser({.name = "BO BERG", .location = "BERGEN", .security = 10})});
    Session s;
    SocketDoor d;
    ASSERT_TRUE(Connect(s, d, bbs));
    // The client hands the door's code page 437 bytes to its terminal as
    // they are. The caller's keys are typed on the client's terminal: the
    // local side of this session.
    RunScript(s, R"(
        wait local $toprow
        wait local $prompt
        expect screen local 1 1 "┌─────"
        expect screen local 47 1 "┬"
        expect screen local 79 1 "┐"
        expect screen local 1 5 "│N)ame: ANNA LIND "
        expect screen local 47 5 "│F)lags A:"
        expect screen local 1 6 "│L)ocation: OSLO "
        expect screen local 28 20 "Command?"
        expect screen local 1 21 "└"
        expect screen local 79 21 "┘"
        local ">"
        wait local "BO BERG"
        wait local $prompt
        expect screen local 1 5 "│N)ame: BO BERG "
        expect screen local 1 6 "│L)ocation: BERGEN "
    )");
    RunScript(s, R"(
        local "n" "CARL LUND\r"
        wait local $prompt
        local "q"
    )");
    ASSERT_TRUE(WaitDoorExit(d, s)) << E2e::SessionDump(s);
    EXPECT_EQ(d.exitCode, 0) << Fixtures::ReadFileBytes(d.ConsolePath());
    RunScript(s, R"(
        expect record 1 Name "CARL LUND"
        expect record 0 Name "ANNA LIND"
        expect records 2
    )");
}

// The README's test drive: the stock telnet client in a terminal window of
// today. Told, or finding out by itself, that the caller's terminal reads
// UTF-8, the door sends the form so that it stands where it belongs, and
// takes what the caller types in UTF-8 as the code page's letters.
TEST(TelnetDoor, Utf8TerminalGetsAReadableFormAndTypesItsLetters) {
    SKIP_WITHOUT_CLIENT();
    for (const char* setting : {"utf-8", "auto"}) {
        SCOPED_TRACE(std::string("KIVRA_CALLER_CHARSET=") + setting);
        BbsFolder bbs = Users({MakeUser({.name = "ANNA LIND", .location = "OSLO", .security = 10}),
                               MakeUser({.name = "BO BERG", .location = "BERGEN", .security = 10})});
        Session s;
        SocketDoor d;
        d.env = {std::string("KIVRA_CALLER_CHARSET=") + setting};
        ASSERT_TRUE(Connect(s, d, bbs, Talk::Answers, Terminal::Utf8));
        ASSERT_TRUE(RunScript(s, R"(
            wait local $toprow
            wait local $prompt
            expect screen local 1 1 "┌─────"
            expect screen local 47 1 "┬"
            expect screen local 79 1 "┐"
            expect screen local 1 5 "│N)ame: ANNA LIND "
            expect screen local 47 5 "│F)lags A:"
            expect screen local 1 6 "│L)ocation: OSLO "
            expect screen local 28 20 "Command?"
            expect screen local 1 21 "└"
            expect screen local 79 21 "┘"
        )")) << Fixtures::ReadFileBytes(d.ConsolePath());
        // The client's own lines before the form are gone with the clear.
        EXPECT_EQ(E2e::ScreenRow(s.local, 22), "");
        EXPECT_EQ(E2e::ScreenRow(s.local, 25), "");
        RunScript(s, R"(
            local "n" "Ren\xc3\xa9\r"
            wait local $prompt
            expect screen local 1 5 "│N)ame: René LIND "
            local ">"
            wait local "BO BERG"
            wait local $prompt
            expect screen local 1 6 "│L)ocation: BERGEN "
            local "q"
        )");
        ASSERT_TRUE(WaitDoorExit(d, s)) << E2e::SessionDump(s);
        EXPECT_EQ(d.exitCode, 0) << Fixtures::ReadFileBytes(d.ConsolePath());
        RunScript(s, R"(
            expect record 0 Name "Ren\x82 LIND"
            expect record 1 Name "BO BERG"
        )");
    }
}

// The telnet commands a caller can send from the client's own prompt in
// the middle of a session; Synch goes out as urgent data.
const char* const kClientCommands[] = {"send ayt", "send nop",  "send synch", "send ip",
                                       "send brk", "send ao",   "send ec",    "send el",
                                       "send ga",  "send abort", "send susp", "send eof"};

TEST(TelnetDoor, OptionTalkAndCommandsNeverReachTheDoorAsKeys) {
    SKIP_WITHOUT_CLIENT();
    for (Talk talk : {Talk::Answers, Talk::Full}) {
        SCOPED_TRACE(talk == Talk::Answers ? "client answering only" : "client opening the talk");
        BbsFolder bbs = Users({MakeUser({.name = "ANNA LIND", .security = 10}),
                               MakeUser({.name = "BO BERG", .security = 10})});
        Session s;
        SocketDoor d;
        ASSERT_TRUE(Connect(s, d, bbs, talk));
        // The client's talk arrived before the form went out: a key made of
        // it would be echoed at the prompt by now.
        ASSERT_TRUE(RunScript(s, R"(
            wait local $prompt
            expect local quiet
        )"));
        std::size_t mark = s.process.localBytes.size();
        std::string clientOwn;
        for (const char* command : kClientCommands) {
            ASSERT_TRUE(ClientInCharacterMode(s)) << E2e::SessionDump(s);
            s.names["command"] = command;
            ASSERT_TRUE(RunScript(s, R"(
                local "\x1d"
                wait local "telnet> "
                local $command "\r"
                expect local next $command "\r\n"
            )"));
            clientOwn += std::string("\r\ntelnet> ") + command + "\r\n";
        }
        // Nothing but the client's own lines since the prompt: no echo, no
        // move, no redraw from the door.
        ASSERT_TRUE(RunScript(s, "expect local quiet\n"));
        EXPECT_EQ(E2e::EscapeBytes(s.process.localBytes.substr(mark)), E2e::EscapeBytes(clientOwn));
        // And the door still waits at its prompt for the next key.
        RunScript(s, R"(
            local ">"
            expect local next ">"
            wait local "BO BERG"
            wait local $prompt
            local "q"
        )");
        ASSERT_TRUE(WaitDoorExit(d, s)) << E2e::SessionDump(s);
        EXPECT_EQ(d.exitCode, 0) << Fixtures::ReadFileBytes(d.ConsolePath());
        RunScript(s, "expect users unchanged\n");
    }
}

TEST(TelnetDoor, NameWithByte255ArrivesIntact) {
    SKIP_WITHOUT_CLIENT();
    BbsFolder bbs = Users({MakeUser({.name = "BO\xFF" "BERG", .location = "\xFF" "OSLO\xFF",
                                     .security = 10})});
    Session s;
    SocketDoor d;
    ASSERT_TRUE(Connect(s, d, bbs));
    // The door sends each 255 as IAC IAC; the client gives its terminal one
    // byte 255 (an undoubled one would have been taken for a command, with
    // the byte after it). Code page 437 shows it as a no-break space.
    ASSERT_TRUE(RunScript(s, R"(
        wait local "\e[5;9f\e[0;1;33mBO\xFFBERG "
        wait local "\e[6;13f\xFFOSLO\xFF "
        wait local $prompt
        expect screen local 1 5 "│N)ame: BO\xC2\xA0BERG "
        expect screen local 1 6 "│L)ocation: \xC2\xA0OSLO\xC2\xA0 "
    )"));
    EXPECT_EQ(s.process.localBytes.find("\xFF\xFF"), std::string::npos);
    // Written back by "q" as it was read.
    RunScript(s, "local \"q\"\n");
    ASSERT_TRUE(WaitDoorExit(d, s)) << E2e::SessionDump(s);
    EXPECT_EQ(d.exitCode, 0);
    RunScript(s, "expect users unchanged\n");
}

// How the caller leaves: by the client's own quit command, or by the
// client dying, which the system ends for it.
enum class Leave { Quit, Kill };

TEST(TelnetDoor, ClosedClientEndsTheDoorWithALostCarrier) {
    SKIP_WITHOUT_CLIENT();
    for (Leave leave : {Leave::Quit, Leave::Kill}) {
        SCOPED_TRACE(leave == Leave::Quit ? "quit" : "killed");
        BbsFolder bbs = Users({MakeUser({.name = "ANNA LIND", .security = 10})});
        Session s;
        SocketDoor d;
        ASSERT_TRUE(Connect(s, d, bbs));
        // An edit not yet written goes with the caller.
        ASSERT_TRUE(RunScript(s, R"(
            wait local $prompt
            local "n" "GONE\r"
            wait local "GONE"
            wait local $prompt
        )"));
        ASSERT_TRUE(ClientInCharacterMode(s));
        if (leave == Leave::Quit)
            RunScript(s, R"(
                local "\x1d"
                wait local "telnet> "
                local "quit\r"
                expect exit 0
            )");
        else
            RunScript(s, R"(
                signal KILL
                expect exit 137
            )");
        ASSERT_TRUE(WaitDoorExit(d, s)) << "the door goes on without its caller";
        EXPECT_EQ(d.exitCode, 1);
        EXPECT_NE(Fixtures::ReadFileBytes(d.ConsolePath()).find("Carrier lost"), std::string::npos)
            << Fixtures::ReadFileBytes(d.ConsolePath());
        RunScript(s, "expect users unchanged\n");
    }
}

}  // namespace
