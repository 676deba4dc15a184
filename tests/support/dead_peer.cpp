// The dead peer's namespace, made by a child that hands its two ends of a
// connection back over a socket pair, and the cut that drops its packets.
#include "tests/support/dead_peer.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace DeadPeer {

namespace {

// One byte with room for up to two descriptors, as SCM_RIGHTS carries
// them. Not copied: the header points into it.
struct FdMessage {
    char byte = 0;
    iovec io{&byte, 1};
    // CMSG_FIRSTHDR reads this buffer as a cmsghdr, hence the alignment; a count above 2 would run
    // past its end.
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))]{};
    msghdr msg{};
    FdMessage() {
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
    }
    FdMessage(const FdMessage&) = delete;
    FdMessage& operator=(const FdMessage&) = delete;
};

// The data byte has to go along, since a stream socket carries no descriptors without data. The
// receiver gets descriptors of its own for the same sockets.
bool SendFds(int over, const int* fds, int count) {
    FdMessage m;
    m.msg.msg_controllen = CMSG_SPACE(count * sizeof(int));
    cmsghdr* c = CMSG_FIRSTHDR(&m.msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    // The length leaves out the trailing padding that the space includes: for one descriptor on
    // 64-bit Linux, 20 against 24.
    c->cmsg_len = CMSG_LEN(count * sizeof(int));
    std::memcpy(CMSG_DATA(c), fds, count * sizeof(int));
    return sendmsg(over, &m.msg, 0) == 1;
}

bool ReceiveFds(int over, int* fds, int count) {
    FdMessage m;
    // A child that exits before sending closes its end, so this returns 0 and the failure reaches
    // Make.
    if (recvmsg(over, &m.msg, 0) != 1) return false;
    cmsghdr* c = CMSG_FIRSTHDR(&m.msg);
    if (c == nullptr || c->cmsg_type != SCM_RIGHTS) return false;
    std::memcpy(fds, CMSG_DATA(c), count * sizeof(int));
    return true;
}

}  // namespace

bool TcpPair(int& door, int& caller) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    // The port stays 0, so bind picks a free one and getsockname writes it into addr for the
    // connect below.
    bool ok = listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&addr), size) == 0 &&
              listen(listener, 1) == 0 &&
              getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size) == 0;
    if (ok) {
        caller = socket(AF_INET, SOCK_STREAM, 0);
        int small = 4096;
        // Set before connect, because the handshake already advertises a window based on this
        // buffer.
        setsockopt(caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        // The listener's backlog completes the connection, so one thread can connect first and
        // accept afterwards.
        ok = connect(caller, reinterpret_cast<sockaddr*>(&addr), size) == 0 &&
             (door = accept(listener, nullptr, nullptr)) >= 0;
        int send = 16384;
        if (ok) setsockopt(door, SOL_SOCKET, SO_SNDBUF, &send, sizeof send);
    }
    if (listener >= 0) close(listener);
    return ok;
}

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

bool Net::Make(int& door, int& caller) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    child = fork();
    if (child == 0) {
        close(pair[0]);
        // Only the child changes namespace. Sockets stay in the one they were created in, even
        // when the test uses them.
        if (unshare(CLONE_NEWNET) != 0) _exit(2);
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        ifreq lo{};
        std::strcpy(lo.ifr_name, "lo");
        // A new namespace starts with its loopback down, and TcpPair could not connect over it.
        lo.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
        if (ioctl(s, SIOCSIFFLAGS, &lo) != 0) _exit(3);
        close(s);
        int fds[2];
        if (!TcpPair(fds[0], fds[1]) || !SendFds(pair[1], fds, 2)) _exit(4);
        char word = 0;
        // Waits here until Cut sends its byte; end of file means the test closed its end without
        // cutting.
        if (read(pair[1], &word, 1) != 1) _exit(0);
        // The shell inherits the child's namespace, so the machine's own traffic is untouched.
        // With both directions dropped, not even a FIN or RST gets through.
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
    // Were this copy left open, ReceiveFds would wait forever on a child that died.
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
// Returns true only once the rules are loaded. Good for one call, as the child exits after
// answering.
bool Net::Cut() {
    char word = 'd', answer = 0;
    return write(control, &word, 1) == 1 && read(control, &answer, 1) == 1 && answer == 'y';
}
Net::~Net() {
    if (control >= 0) close(control);
    // The test matters: kill with -1 would signal every process it may.
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

}  // namespace DeadPeer
