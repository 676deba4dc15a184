// The signals that end the door, or tell it of a hang-up. SIGTERM, SIGINT
// and SIGQUIT give back what is kept here (terminal settings, the file
// flags of an inherited line, the console's colour, a UTF-8 caller's) and
// end the program
// with 128 + n; SIGHUP is a lost carrier, noticed by the waits outside
// signal context; SIGTSTP gives the console back while the door is stopped;
// SIGXFSZ is ignored, so a file-size limit is a short write the door reports.
// The caller's socket gets its own options back at those ends too.
#pragma once

#include <termios.h>

namespace Platform {

// Installs the handlers once; later calls do nothing.
void SignalsInstall();

// A terminal in raw mode: the settings to give back at a fatal signal, and
// the raw ones to take again after a stop. The caller's line is left alone
// at a stop (atStop false): in its own settings it would echo his keys back
// to him while the door cannot answer. At most two are kept.
void SignalsKeepTerminal(int fd, const termios& saved, const termios& raw, bool atStop = true);
void SignalsForgetTerminal(int fd);

// The file status flags of a descriptor the program shares with its parent
// and changed (O_NONBLOCK on an inherited line, on standard I/O), given back
// at a fatal signal. Two are kept, given back in the reverse order of
// keeping, so that where both are one open file its flags as first found
// come back last.
void SignalsKeepFileFlags(int fd, int flags);
void SignalsForgetFileFlags(int fd);

// A socket's own options, changed for the run, given back at a fatal signal
// (the BBS keeps the socket). One socket, at most five options.
struct SocketOption {
    int level = 0;
    int name = 0;
    int value = 0;
};
void SignalsKeepSocketOptions(int fd, const SocketOption* options, int count);
void SignalsForgetSocketOptions(int fd);

// The console's output descriptor: its colour is reset at a fatal signal,
// so the shell does not come back in the door's colours. -1 for none.
void SignalsResetColourAtEnd(int fd);
// The same for the caller's line while it speaks UTF-8. -1 for none.
void SignalsResetLineColourAtEnd(int fd);

// Records a hang-up noticed some other way (the console's terminal gone).
void SignalsNoteHangup();

}  // namespace Platform
