// The caller's line in the FOSSIL driver's place, and the output rule: every
// piece of output goes to the local screen and, unless LocalMode, the very
// same bytes to the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

bool FossilInit();
bool CarrierPresent();
// The caller's keys, each escape sequence of his terminal one key: an
// ordinary key is its code, a special key 0 and then its scan code.
bool RemoteKeyReady();
std::uint8_t RemoteReadKey();
// The first code of the caller's next key, left for RemoteReadKey; only
// after RemoteKeyReady() was true.
std::uint8_t RemotePeekKey();
void RemoteSend(std::string_view text);
void RemoteSendLine(std::string_view text);
void RemoteGotoXY(int column, int row);  // ESC [ row ; column f
void RemoteClearScreen();                // ESC [2J (then ESC [H for UTF-8)
// The caller's terminal speaks UTF-8: the line converts both ways, and
// bytes from 128 up that come from it are characters it typed.
bool RemoteUtf8();

void LocalGotoXY(int column, int row);  // ESC [ row ; column H
void LocalClearScreen();                // ESC [2J ESC [H
void LocalText(std::string_view text);
void LocalLine(std::string_view text);  // text, CR LF

// The output rule on both sides.
void PlaceCursor(int column, int row);  // both sides, unless LocalMode
void WriteBoth(std::string_view text);  // at the cursor, both sides
void WriteAt(int column, int row, std::string_view text);
void ClearBothScreens();
// A record's text, or text typed over one, on both screens, a control byte
// among it (below 32, and 127) shown as a blank on both. A damaged or
// hostile Users.Bbs can then never send escape sequences, line ends or mode
// changes to either terminal, whose state outlives the door; the file and
// the report keep the bytes as stored. colour goes in front, on both sides.
std::string ControlsAsBlanks(std::string_view text);
void WriteFieldBoth(std::string_view colour, std::string_view text);
void WriteFieldAt(int column, int row, std::string_view colour, std::string_view text);
// Row 22: cleared with ESC [K and a line end, then a message written there.
void ClearMessageLine();
void ShowMessage(std::string_view text);  // at column 1, row 22
// Sends what is buffered on both sides.
void FlushOutput();

// Output to the caller that his line did not take for long is dropped
// (platform/line.h); his screen is then drawn anew by the function set
// here, once his line takes bytes again. While it runs, the local side is
// left alone: the sysop's screen was never lost.
void RemoteSetRedraw(void (*redraw)());
// Called where the whole screen may be drawn (the command prompt): true
// when the caller's screen was drawn anew.
bool RemoteRedrawIfLost();
