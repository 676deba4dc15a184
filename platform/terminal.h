// The local console: the process's standard input and output standing in
// for the PC screen and keyboard.
#pragma once

#include <string_view>

namespace Platform {

// Puts a terminal on standard input into raw mode (restored at every end),
// installs the signal handling (SIGHUP as carrier loss, SIGTERM, SIGINT) and
// decides whether local output is converted from code page 437 to UTF-8.
// With enabled false there is no local console at all: nothing is drawn,
// no key is read.
void LocalConsoleInit(bool enabled);
// Standard I/O as a BBS's bridge for the sysop's own session (a local logon
// through a BBS that hands doors standard I/O): bytes go out unconverted, as
// the BBS expects them, and the end of the input is a hang-up.
void LocalConsoleInitBridged();
void LocalConsoleRestore();

// Output is buffered per side and goes out in one write per piece; the wait
// functions and ExitProgram flush it.
void LocalWrite(std::string_view cp437Bytes);
void LocalFlush();
// From the stall notice's thread, as LineWriteNow (platform/line.h) does on
// the caller's line: one write that never waits, converted as LocalWrite
// would, ahead of what is buffered; false when nothing went out.
bool LocalWriteNow(std::string_view cp437Bytes);

// Keys as the PC keyboard gives them: an ordinary key is its character code;
// a special key is 0 followed by its scan code (two reads).
bool LocalKeyWaiting();
int LocalReadKey();  // only after LocalKeyWaiting() was true

// Whether the console's output is a terminal (not a file or a pipe).
bool LocalOutputIsTerminal();

// The terminal's size (80 x 25 when unknown).
void LocalScreenSize(int& columns, int& rows);

// True once SIGHUP arrived: the terminal or the line hung up.
bool HangupReceived();

// The descriptor to poll for local keys, -1 when there is none left.
int LocalInputFd();
// The console's input has ended (a pipe or /dev/null at its end) and every
// key it gave has been read: no key can come from it any more.
bool LocalInputExhausted();
// Milliseconds until a pending lone ESC becomes a key; -1 when none pends.
int LocalPendingTimeoutMs();

}  // namespace Platform
