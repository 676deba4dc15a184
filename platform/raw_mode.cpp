// Raw mode, as cfmakeraw gives it, written out so that each flag's reason
// is at hand and the line's extra (HUPCL) sits beside them.
#include "platform/raw_mode.h"

#include "platform/signals.h"

namespace Platform {

void RawModeApply(termios& t, bool callerLine) {
    // Input: no CR/LF translation, no stripping of the eighth bit, no XON
    // or XOFF taken out of the stream, no break or parity marks.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY);
    // Output goes as written: the door sends its own CR LF.
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // No echo, no line editing, and Ctrl-C, Ctrl-Z and Ctrl-\ are keys.
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8 | CREAD;
    if (callerLine) t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    // A read waits for one byte at least; the waits poll first, and a
    // non-blocking read then tells "nothing yet" (EAGAIN) from a hang-up
    // (end of file), which VMIN 0 would not.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

// Kept first: a signal that comes before the change gives back settings
// that are still in force, which is harmless; one that comes after finds
// them kept. Keeping them after the change would leave a moment in which a
// signal ends the program with the terminal raw.
bool RawModeEnterKept(int fd, RawFor use, termios& saved) {
    if (tcgetattr(fd, &saved) != 0) return false;
    termios raw = saved;
    RawModeApply(raw, use == RawFor::CallerLine);
    SignalsKeepTerminal(fd, saved, raw, use == RawFor::Console);
    if (tcsetattr(fd, TCSANOW, &raw) == 0) return true;
    SignalsForgetTerminal(fd);
    return false;
}

}  // namespace Platform
