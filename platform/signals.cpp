// Signal handling. Handlers do only what is safe in signal context: set a
// flag, tcsetattr, kill and _exit. Everything buffered is lost at a fatal
// signal; the terminal's settings are not.
#include "platform/signals.h"

#include <csignal>
#include <unistd.h>

#include "platform/files.h"
#include "platform/terminal.h"

namespace Platform {

namespace {

struct KeptTerminal {
    volatile sig_atomic_t active = 0;
    int fd = -1;
    termios saved{};
    termios raw{};
};

KeptTerminal kept[2];
volatile sig_atomic_t hangup = 0;
bool installed = false;

void RestoreAll() {
    for (KeptTerminal& k : kept)
        if (k.active) tcsetattr(k.fd, TCSANOW, &k.saved);
}

void OnHangup(int) { hangup = 1; }

void OnEnd(int signal) {
    RestoreAll();
    RemovePendingReplacement();
    _exit(128 + signal);
}

// A stop from outside (kill -TSTP): the shell gets its terminal back as it
// was, and the door takes raw mode again when continued.
void OnStop(int) {
    RestoreAll();
    kill(getpid(), SIGSTOP);
    for (KeptTerminal& k : kept)
        if (k.active) tcsetattr(k.fd, TCSANOW, &k.raw);
}

void Handle(int signal, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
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

void SignalsKeepTerminal(int fd, const termios& saved, const termios& raw) {
    for (KeptTerminal& k : kept) {
        if (k.active && k.fd != fd) continue;
        k.active = 0;
        k.fd = fd;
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

void SignalsNoteHangup() { hangup = 1; }

bool HangupReceived() { return hangup != 0; }

}  // namespace Platform
