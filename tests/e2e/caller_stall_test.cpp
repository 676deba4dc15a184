// A caller whose terminal stops reading, on a pseudo-terminal and on a TCP
// socket, and a caller whose TCP peer is gone without a word: he edits and
// types moves while nothing of the door's output reaches him. The door
// never waits on his line: the console keeps working (its keys, its
// screen), the caller whose line takes nothing for the idle limit is ended
// as an idle caller (the record written back, the journal says so, exit 0),
// the sysop's Q ends it at once, with no limit the door waits on, and once
// the caller reads again his screen is drawn whole. A peer gone without a
// word is the same case: the idle end frees the node within the limit.
// Users.Bbs is checked byte for byte in every case.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/faults_session.h"
#include "tests/e2e/live_steps.h"

namespace {

using Clock = std::chrono::steady_clock;

// How the caller is on line.
enum class Line { Pty, Tcp, DeadPeer };

// A connected TCP pair on loopback: the door's end and the caller's. Both
// buffers are small, as a BBS may set them and as a modem-speed link keeps
// them, so that a caller who reads nothing fills them soon; left to grow,
// loopback's would take megabytes.
bool TcpPair(int& door, int& caller) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    bool ok = listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&addr), size) == 0 &&
              listen(listener, 1) == 0 &&
              getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size) == 0;
    if (ok) {
        caller = socket(AF_INET, SOCK_STREAM, 0);
        int small = 4096;
        setsockopt(caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        ok = connect(caller, reinterpret_cast<sockaddr*>(&addr), size) == 0 &&
             (door = accept(listener, nullptr, nullptr)) >= 0;
        int send = 16384;
        if (ok) setsockopt(door, SOL_SOCKET, SO_SNDBUF, &send, sizeof send);
    }
    if (listener >= 0) close(listener);
    return ok;
}

bool SendFds(int over, const int* fds, int count) {
    char byte = 0;
    iovec io{&byte, 1};
    char control[CMSG_SPACE(2 * sizeof(int))]{};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = CMSG_SPACE(count * sizeof(int));
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(count * sizeof(int));
    std::memcpy(CMSG_DATA(c), fds, count * sizeof(int));
    return sendmsg(over, &msg, 0) == 1;
}

bool ReceiveFds(int over, int* fds, int count) {
    char byte = 0;
    iovec io{&byte, 1};
    char control[CMSG_SPACE(2 * sizeof(int))]{};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    if (recvmsg(over, &msg, 0) != 1) return false;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    if (c == nullptr || c->cmsg_type != SCM_RIGHTS) return false;
    std::memcpy(fds, CMSG_DATA(c), count * sizeof(int));
    return true;
}

// A network namespace of the test's own, made by a child process: its
// loopback up, a TCP pair on it handed to the test, and on the test's word
// every packet in it dropped by nftables, so that each end's peer is gone
// without a word. The namespace has no name: it goes when the child and
// the last socket in it are gone, whatever the test did.
struct DeadPeerNet {
    pid_t child = -1;
    int control = -1;
    std::string failure;

    bool Make(int& door, int& caller) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
        child = fork();
        if (child == 0) {
            close(pair[0]);
            if (unshare(CLONE_NEWNET) != 0) _exit(2);
            int s = socket(AF_INET, SOCK_DGRAM, 0);
            ifreq lo{};
            std::strcpy(lo.ifr_name, "lo");
            lo.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
            if (ioctl(s, SIOCSIFFLAGS, &lo) != 0) _exit(3);
            close(s);
            int fds[2];
            if (!TcpPair(fds[0], fds[1]) || !SendFds(pair[1], fds, 2)) _exit(4);
            char word = 0;
            if (read(pair[1], &word, 1) != 1) _exit(0);
            const int rc = std::system(
                "nft -f - <<'EOF'\n"
                "table inet kivra_dead_peer {\n"
                "  chain in { type filter hook input priority 0; policy drop; }\n"
                "  chain out { type filter hook output priority 0; policy drop; }\n"
                "}\n"
                "EOF");
            char answer = rc == 0 ? 'y' : 'n';
            if (write(pair[1], &answer, 1) != 1) _exit(5);
            _exit(0);
        }
        close(pair[1]);
        control = pair[0];
        int fds[2];
        if (child < 0 || !ReceiveFds(control, fds, 2)) {
            failure = "no TCP pair in a network namespace of the test's own";
            return false;
        }
        door = fds[0];
        caller = fds[1];
        return true;
    }
    // Every packet dropped from now on.
    bool Cut() {
        char word = 'd', answer = 0;
        return write(control, &word, 1) == 1 && read(control, &answer, 1) == 1 && answer == 'y';
    }
    ~DeadPeerNet() {
        if (control >= 0) close(control);
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
};

bool CanMakeDeadPeers(std::string& why) {
    if (geteuid() != 0) {
        why = "not root: no network namespace of the test's own to drop packets in";
        return false;
    }
    if (std::system("command -v nft >/dev/null 2>&1") != 0) {
        why = "no nft (Debian: nftables)";
        return false;
    }
    return true;
}

struct StallCase {
    const char* what;
    Line line;
    const char* idleLimit;
    std::string script;          // after the caller stopped reading and typed
    std::vector<UserRecord> after;
    const char* journal;         // a journal line holds this; empty: not looked for
    long long atMostMs;          // from the caller's last key to the door's end; 0: not timed
};

std::vector<UserRecord> UsersWith(const std::function<void(std::vector<UserRecord>&)>& change) {
    std::vector<UserRecord> users = FaultsE2e::Users();
    users[0].Name.AssignPadded("EDITED1");
    change(users);
    return users;
}

// The caller's blind typing: moves there and back, the record on the form
// written back by the first, the info view and back (the whole form drawn
// again each time), then an edit no one wrote back yet. Far more output
// than the line, a TCP connection's buffers and the door's bound hold.
const std::string kBlindTyping = [] {
    std::string keys;
    for (int i = 0; i < 200; ++i) keys += "><";
    for (int i = 0; i < 300; ++i) keys += "x ";
    return keys + "lSTALLED\r";
}();

const auto kStalledEdit = UsersWith([](auto& u) {
    u[1].Name.AssignPadded("UNSAVED");
    u[1].Location.AssignPadded("STALLED");
});

std::string JournalText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void RunStallCase(const StallCase& c) {
    SCOPED_TRACE(c.what);
    std::string why;
    if (c.line == Line::DeadPeer && !CanMakeDeadPeers(why)) {
        std::cout << "[ SKIPPED  ] " << c.what << ": " << why << "\n";
        return;
    }
    FaultsE2e::Bbs bbs;
    const std::string journal = bbs.folder.Path("kivra.journal");
    E2e::DoorOptions options{.args = {"1"},
                             .env = {{"KIVRA_JOURNAL", journal}, {"KIVRA_IDLE_TIMEOUT", c.idleLimit}},
                             .program = bbs.door};
    E2e::Session s;
    DeadPeerNet net;
    int door = -1, caller = -1;
    if (c.line == Line::Pty) {
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs.folder, options));
    } else {
        ASSERT_TRUE(c.line == Line::Tcp ? TcpPair(door, caller) : net.Make(door, caller)) << net.failure;
        fcntl(caller, F_SETFL, O_NONBLOCK);
        options.env.push_back({"KIVRA_PORT", "fd:" + std::to_string(door)});
        options.inheritFds = {door};
        DoorE2e::NameDoorBytes(s);
        const bool started = E2e::StartDoor(s, bbs.folder, options);
        close(door);  // the door's now, as a BBS hands it over
        s.process.lineMaster = caller;  // the session's caller's side
        ASSERT_TRUE(started);
    }
    ASSERT_TRUE(E2e::RunScript(s, "timeout 10000"));
    ASSERT_TRUE(FaultsE2e::EditWriteBackEdit(s, "line"));
    if (c.line == Line::DeadPeer) {
        ASSERT_TRUE(net.Cut()) << "nftables refused the rule that drops every packet";
    } else {
        ASSERT_TRUE(E2e::RunScript(s, "line stops reading\nline " + FaultsE2e::Quoted(kBlindTyping)));
    }
    const auto lastKey = Clock::now();
    if (!E2e::RunScript(s, c.script)) return;
    if (c.atMostMs > 0 && s.process.exited) {
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastKey).count(),
                  c.atMostMs);
    }
    LiveSteps::ExpectUsersBbs(bbs.folder, c.after);
    if (*c.journal) {
        const std::string text = JournalText(journal);
        EXPECT_NE(text.find(c.journal), std::string::npos) << "the journal:\n" << text;
    }
}

TEST(CallerStall, TheDoorIsNeverHeldByACallerWhoReadsNothing) {
    const StallCase cases[] = {
        {"a caller on a pseudo-terminal who reads nothing is ended as an idle caller within the limit",
         Line::Pty, "3",
         // The console is served meanwhile: the caller's typing shows there.
         "expect screen local 13 6 \"STALLED\"\nexpect screen local 1 22 \"Inactive: press a key\"\n"
         "expect exit 0\nexpect blank local\nexpect settings restored\nexpect line settings restored\n",
         kStalledEdit, "idle caller ended: the record written", 3000 + 4000},

        {"the same on a telnet socket", Line::Tcp, "3",
         "expect screen local 13 6 \"STALLED\"\nexpect exit 0\nexpect blank local\n", kStalledEdit,
         "idle caller ended: the record written", 3000 + 4000},

        {"with no idle limit the door waits on, and the console's keys and Q write and end it",
         Line::Pty, "0",
         "expect screen local 13 6 \"STALLED\"\nsleep 4000\nexpect running\n"
         "local \"lSYSOP  \\r\"\nexpect screen local 13 6 \"SYSOP   \"\nlocal \"q\"\nexpect exit 0\n"
         "expect blank local\nexpect line settings restored\n",
         UsersWith([](auto& u) {
             u[1].Name.AssignPadded("UNSAVED");
             u[1].Location.AssignPadded("SYSOP");
         }),
         "", 0},

        {"the console's Q during the stall on a telnet socket", Line::Tcp, "30",
         "expect screen local 13 6 \"STALLED\"\nlocal \"q\"\nexpect exit 0\n", kStalledEdit, "", 4000},

        {"a caller who reads again gets his screen drawn whole, at the record on the form", Line::Pty, "0",
         "expect screen local 13 6 \"STALLED\"\nline reads again\n"
         "expect screen line 13 6 \"STALLED\"\nexpect screen line 9 5 \"UNSAVED\"\n"
         // Every value whole, where the console (whose own drawing stops
         // for keys typed ahead) still shows some slots empty.
         "expect screen line 61 9 \"   20\"\nexpect screen line 61 18 \"    1\"\n"
         "expect screen line 13 7 \"\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0 \"\n"
         "expect screen line 24 12 \"OFF\"\nexpect screen line 44 16 \"    0\"\n"
         "expect screen line 28 20 \"Command?\"\nexpect cursor line 37 20\nline \"q\"\nexpect exit 0\n",
         kStalledEdit, "", 0},

        {"a telnet caller whose peer is gone without a word is ended as an idle caller within the limit",
         Line::DeadPeer, "3", "expect exit 0\nexpect blank local\n",
         UsersWith([](auto& u) { u[1].Name.AssignPadded("UNSAVED"); }), "idle caller ended: the record written",
         3000 + 4000},
    };
    for (const StallCase& c : cases) RunStallCase(c);
}

}  // namespace
