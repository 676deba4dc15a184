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

}  // namespace Platform
