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
// For a caller, before the line is opened: the descriptors KIVRA_PORT names
// (standard I/O's, an inherited one) are the caller's from the start, and
// no report is written to the file they are open on. A device is not open
// yet, and nothing of the program's can be on it.
void LineKeepReportsOff();
// The open line is the process's standard input or output under another
// descriptor (fd:0 from inetd, say): the console would draw on the caller.
bool LineSharesConsole();
// Flushes and closes the line (the tests open several in one run).
void LineClose();

bool LineCarrier();
// The caller's bytes as they came (the charset probe reads its answer so).
bool LineByteReady();
int LineReadByte();  // only after LineByteReady() was true

// The caller's keys, read from his bytes by the decoder with the caller's
// table (platform/key_decoder.h): an escape sequence is one key, gathered
// within the escape time, so no key of a terminal comes as pieces. As the
// local keyboard gives them: an ordinary key is its code, a special key is
// 0 followed by its scan code (two reads).
bool LineKeyReady();
int LineReadKey();  // only after LineKeyReady() was true
// The next key's first code, left for LineReadKey; only after LineKeyReady().
int LinePeekKey();
// Milliseconds until a pending ESC or cut-off sequence becomes keys; -1 when
// none pends.
int LinePendingKeyMs();

// The caller's terminal speaks UTF-8 (false, the start: code page 437 both
// ways). Input not yet read is read as the new setting says.
void LineSetUtf8(bool utf8);
bool LineUtf8();
// Puts bytes back in front of the unread input, as if they had just come.
void LineUnread(std::string_view bytes);

// Output for the caller is queued and goes out as the line takes it: the
// door is never held by a caller who stops reading. LineFlush writes what
// the line takes now and never waits; the waits of platform/wait.h write
// the rest as room comes. Past a bound, what waits is dropped, and so is
// what the door writes after it, until LineTakeScreenLost says to draw the
// caller's screen anew. The flush at the door's end gives up on a line that
// takes nothing for a while.
void LineWrite(std::string_view bytes);
void LineFlush();
// The descriptor to poll for room while bytes wait for it; -1 when none do.
int LineOutputWaitFd();
// Milliseconds since the line last took a byte while bytes waited for it
// (a dropped screen counts as waiting); 0 while nothing waits.
long long LineStalledMs();
// True once, when output was dropped and the line takes bytes again: the
// caller's screen must be drawn whole.
bool LineTakeScreenLost();
// On a TCP connection: a peer gone without a word is noticed within about
// ms (keepalive probes, and a time-out for unanswered data), and the
// connection then counts as hung up. The socket's own settings come back at
// every end, signal ends included. Does nothing on any other line.
void LineNoticeDeadPeerWithin(long long ms);
// From the stall notice's thread, while the door's own thread is held in a
// file call and writes nothing: bytes go to the caller at once, converted
// and escaped as LineWrite would, in one write that never waits, ahead of
// what is queued. False when nothing went out (the line full or gone, or
// the line's last write stopped inside a sequence): the bytes are dropped.
// A short write's rest goes in front of what is queued, as a piece.
bool LineWriteNow(std::string_view bytes);

int LineInputFd();  // -1 when the line is not open

}  // namespace Platform
