// Raw 8-bit mode on a terminal, for the local console and for the caller's
// line: every byte passes both ways unchanged, nothing is echoed, no line
// is edited, no flow-control or signal character is eaten. The speed and
// the modem lines stay as they were set.
#pragma once

#include <termios.h>

namespace Platform {

// Changes the settings to raw mode. For the caller's line HUPCL is cleared
// too, so that the door never drops DTR while it runs; the line's own
// setting comes back with the rest at the end.
void RawModeApply(termios& settings, bool callerLine);

// Whose terminal it is: the console is given back while the door is
// stopped; the caller's line stays raw then, so his keys are not echoed.
enum class RawFor {
    Console,
    CallerLine,   // a serial port, a pseudo-terminal: HUPCL cleared
    CallerStdio,  // a BBS's bridge on standard input: no modem to keep up
};

// Puts the terminal on fd into raw mode; saved gets its settings before,
// to be given back at the end. They are kept for the signal handlers before
// the terminal changes, so a fatal signal at any moment finds them. False
// when fd is no terminal or refuses the settings.
bool RawModeEnterKept(int fd, RawFor use, termios& saved);

}  // namespace Platform
