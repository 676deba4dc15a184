// Signal handling. Handlers do only what is safe in signal context: set a
// flag, tcsetattr, fcntl, write, kill and _exit, and the journal's end line
// (platform/files_append.h), which keeps to the same. Everything buffered is lost
// at a fatal signal; the terminals' settings and the console's colour are
// not.
#include "platform/signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

#include "platform/files.h"
#include "platform/files_append.h"
#include "platform/stall_notice.h"
#include "platform/terminal.h"

namespace Platform {

namespace {

// Sent to the console at a fatal end: every attribute back to the default.
constexpr char kColourReset[] = "\x1b[0m";

struct KeptTerminal {
    volatile sig_atomic_t active = 0;
    int fd = -1;
    bool atStop = true;
    termios saved{};
    termios raw{};
};

struct KeptFlags {
    volatile sig_atomic_t active = 0;
    int fd = -1;
    int flags = 0;
};

struct KeptSocket {
    volatile sig_atomic_t active = 0;
    int fd = -1;
    int count = 0;
    SocketOption options[5]{};
};

KeptTerminal kept[2];
KeptFlags keptFlags[2];
KeptSocket keptSocket;
volatile sig_atomic_t colourFd = -1;
volatile sig_atomic_t lineColourFd = -1;
volatile sig_atomic_t hangup = 0;
bool installed = false;

void RestoreTerminals(bool stopping) {
    for (KeptTerminal& k : kept)
        if (k.active && (!stopping || k.atStop)) tcsetattr(k.fd, TCSANOW, &k.saved);
}

void OnHangup(int) { hangup = 1; }

void ResetColour(int fd) {
    if (fd < 0) return;
    ssize_t ignored = write(fd, kColourReset, sizeof kColourReset - 1);
    (void)ignored;
}

void OnEnd(int signal) {
    StallNoticeAbandon();
    ResetColour(colourFd);
    ResetColour(lineColourFd);
    RestoreTerminals(false);
    for (int i = 1; i >= 0; --i)
        if (keptFlags[i].active) fcntl(keptFlags[i].fd, F_SETFL, keptFlags[i].flags);
    if (keptSocket.active)
        for (int i = 0; i < keptSocket.count; ++i) {
            const SocketOption& o = keptSocket.options[i];
            setsockopt(keptSocket.fd, o.level, o.name, &o.value, sizeof o.value);
        }
    RemovePendingReplacement();
    WriteSignalEndLine(signal);
    _exit(128 + signal);
}

// A stop from outside (kill -TSTP): the shell gets its terminal back as it
// was, and the door takes raw mode again when continued.
void OnStop(int) {
    RestoreTerminals(true);
    kill(getpid(), SIGSTOP);
    for (KeptTerminal& k : kept)
        if (k.active && k.atStop) tcsetattr(k.fd, TCSANOW, &k.raw);
}

void Handle(int signal, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // One end at a time: a second ending signal waits for the first's end
    // (and its journal line), and so never comes.
    if (handler == OnEnd)
        for (const EndSignal& s : kEndSignals) sigaddset(&sa.sa_mask, s.signal);
    // No SA_RESTART: a poll in progress returns at once, so a hang-up is
    // seen without waiting out the time-out.
    sa.sa_flags = 0;
    sigaction(signal, &sa, nullptr);
}

}  // namespace

void SignalsInstall() {
    if (installed) return;
    installed = true;
    Handle(SIGHUP, OnHangup);
    Handle(SIGTERM, OnEnd);
    Handle(SIGINT, OnEnd);
    Handle(SIGQUIT, OnEnd);
    Handle(SIGTSTP, OnStop);
    // A caller's socket or pipe that closed is a lost carrier seen by the
    // write (EPIPE), not a death of the door.
    Handle(SIGPIPE, SIG_IGN);
    // A file-size limit on the node is a full disk to the door: the write
    // fails and is reported with its number, instead of the door being
    // killed half-way through it.
    Handle(SIGXFSZ, SIG_IGN);
}

void SignalsKeepTerminal(int fd, const termios& saved, const termios& raw, bool atStop) {
    for (KeptTerminal& k : kept) {
        if (k.active && k.fd != fd) continue;
        k.active = 0;
        k.fd = fd;
        k.atStop = atStop;
        k.saved = saved;
        k.raw = raw;
        k.active = 1;
        return;
    }
}

void SignalsForgetTerminal(int fd) {
    for (KeptTerminal& k : kept)
        if (k.active && k.fd == fd) k.active = 0;
}

void SignalsKeepFileFlags(int fd, int flags) {
    // A descriptor kept already is kept anew in its place; a new one takes
    // the first free place, so the order of keeping is the order of places.
    KeptFlags* place = nullptr;
    for (KeptFlags& k : keptFlags)
        if (k.active && k.fd == fd) place = &k;
    for (KeptFlags& k : keptFlags)
        if (place == nullptr && !k.active) place = &k;
    if (place == nullptr) return;
    place->active = 0;
    place->fd = fd;
    place->flags = flags;
    place->active = 1;
}

void SignalsForgetFileFlags(int fd) {
    for (KeptFlags& k : keptFlags)
        if (k.active && k.fd == fd) k.active = 0;
}

void SignalsKeepSocketOptions(int fd, const SocketOption* options, int count) {
    keptSocket.active = 0;
    keptSocket.fd = fd;
    keptSocket.count = count < 5 ? count : 5;
    for (int i = 0; i < keptSocket.count; ++i) keptSocket.options[i] = options[i];
    keptSocket.active = 1;
}

void SignalsForgetSocketOptions(int fd) {
    if (keptSocket.active && keptSocket.fd == fd) keptSocket.active = 0;
}

void SignalsResetColourAtEnd(int fd) { colourFd = fd; }

void SignalsResetLineColourAtEnd(int fd) { lineColourFd = fd; }

void SignalsNoteHangup() { hangup = 1; }

bool HangupReceived() { return hangup != 0; }

}  // namespace Platform
