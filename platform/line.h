// The caller's line, in the place the FOSSIL driver had: a serial device, a
// pseudo-terminal, an inherited descriptor (a telnet socket) or standard I/O,
// named by KIVRA_PORT.
#pragma once

#include <string>
#include <string_view>

namespace Platform {

// Opens the line for port n (1 = first port). False when it cannot be opened
// or set up.
bool LineOpen(int portNumber);
// After a failed LineOpen: what it tried to open and the system's reason,
// as "device: reason" for the sysop's message; empty otherwise.
std::string LineOpenFailure();
bool LineIsStdio();  // KIVRA_PORT=stdio: no local console
// The open line is the process's standard input or output under another
// descriptor (fd:0 from inetd, say): the console would draw on the caller.
bool LineSharesConsole();
// Flushes and closes the line (the tests open several in one run).
void LineClose();

bool LineCarrier();
bool LineByteReady();
int LineReadByte();  // only after LineByteReady() was true

// The caller's terminal speaks UTF-8 (false, the start: code page 437 both
// ways). Input not yet read is read as the new setting says.
void LineSetUtf8(bool utf8);
bool LineUtf8();
// Puts bytes back in front of the unread input, as if they had just come.
void LineUnread(std::string_view bytes);

void LineWrite(std::string_view bytes);
void LineFlush();

int LineInputFd();  // -1 when the line is not open

}  // namespace Platform
