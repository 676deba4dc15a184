// The signals that end the door, or tell it of a hang-up. SIGTERM, SIGINT
// and SIGQUIT restore the terminals kept here and end the program with
// 128 + n; SIGHUP is a lost carrier, noticed by the waits outside signal
// context; SIGTSTP gives the terminal back while the door is stopped;
// SIGXFSZ is ignored, so a file-size limit is a short write the door reports.
#pragma once

#include <termios.h>

namespace Platform {

// Installs the handlers once; later calls do nothing.
void SignalsInstall();

// A terminal in raw mode: the settings to give back at a fatal signal, and
// the raw ones to take again after a stop. At most two are kept.
void SignalsKeepTerminal(int fd, const termios& saved, const termios& raw);
void SignalsForgetTerminal(int fd);

// Records a hang-up noticed some other way (the console's terminal gone).
void SignalsNoteHangup();

}  // namespace Platform
