// Raw 8-bit mode on a terminal, for the local console and for the caller's
// line: every byte passes both ways unchanged, nothing is echoed, no line
// is edited, no flow-control or signal character is eaten. The speed and
// the modem lines stay as they were set.
#pragma once

#include <termios.h>

namespace Platform {

// Changes the settings to raw mode. For the caller's line HUPCL is cleared
// too, so that closing it never drops DTR.
void RawModeApply(termios& settings, bool callerLine);

// Puts the terminal on fd into raw mode; saved gets its settings before.
// False when fd is no terminal or refuses the settings.
bool RawModeEnter(int fd, bool callerLine, termios& saved);

// RawModeEnter for a terminal the program must give back at a fatal signal
// (the console): its settings are kept for the signal handlers before the
// terminal changes, so a signal at any moment finds them.
bool RawModeEnterKept(int fd, termios& saved);

}  // namespace Platform
