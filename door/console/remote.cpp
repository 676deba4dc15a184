// The caller's line and the output rule. The remote operations do nothing
// in LocalMode, so every writer can follow the rule without testing it.
#include "door/console/remote.h"

#include <string>

#include "door/state/door_state.h"
#include "door/state/fatal.h"
#include "platform/line.h"
#include "platform/terminal.h"
#include "platform/wait.h"

namespace {

std::string CursorSequence(int column, int row, char final) {
    return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + final;
}

void (*redrawCaller)() = nullptr;
bool callerOnly = false;  // a redraw of the caller's screen is running

void Local(std::string_view bytes) {
    if (!callerOnly) Platform::LocalWrite(bytes);
}

}  // namespace

bool FossilInit() { return Platform::LineOpen(Door.PortNumber); }

bool CarrierPresent() { return Platform::LineCarrier() && !Platform::HangupReceived(); }

bool RemoteKeyReady() { return !Door.LocalMode && Platform::LineKeyReady(); }

// Waits for the caller's next key. The wait tests the carrier like every
// other wait: a caller who hangs up half-way through a key ends the run.
std::uint8_t RemoteReadKey() {
    while (!Platform::LineKeyReady()) {
        if (!CarrierPresent()) FatalError(kCarrierLost);
        Platform::WaitForInput(100, true);
    }
    return static_cast<std::uint8_t>(Platform::LineReadKey());
}

std::uint8_t RemotePeekKey() { return static_cast<std::uint8_t>(Platform::LinePeekKey()); }

void RemoteSend(std::string_view text) {
    if (!Door.LocalMode) Platform::LineWrite(text);
}

void RemoteSendLine(std::string_view text) {
    if (Door.LocalMode) return;
    Platform::LineWrite(text);
    Platform::LineWrite("\r\n");
}

void RemoteGotoXY(int column, int row) { RemoteSend(CursorSequence(column, row, 'f')); }

// A BBS terminal takes its cursor home on a clear, as ANSI.SYS did; a
// terminal of today leaves it where it stood, so a UTF-8 caller is sent home.
void RemoteClearScreen() { RemoteSend(RemoteUtf8() ? "\x1b[2J\x1b[H" : "\x1b[2J"); }

bool RemoteUtf8() { return !Door.LocalMode && Platform::LineUtf8(); }

void LocalGotoXY(int column, int row) { Local(CursorSequence(column, row, 'H')); }

void LocalClearScreen() { Local("\x1b[2J\x1b[H"); }

void LocalText(std::string_view text) { Local(text); }

void LocalLine(std::string_view text) {
    Local(text);
    Local("\r\n");
}

void PlaceCursor(int column, int row) {
    LocalGotoXY(column, row);
    RemoteGotoXY(column, row);
}

void WriteBoth(std::string_view text) {
    LocalText(text);
    RemoteSend(text);
}

void WriteAt(int column, int row, std::string_view text) {
    PlaceCursor(column, row);
    WriteBoth(text);
}

std::string ControlsAsBlanks(std::string_view text) {
    std::string shown(text);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    return shown;
}

void WriteFieldBoth(std::string_view colour, std::string_view text) {
    WriteBoth(std::string(colour) + ControlsAsBlanks(text));
}

void WriteFieldAt(int column, int row, std::string_view colour, std::string_view text) {
    PlaceCursor(column, row);
    WriteFieldBoth(colour, text);
}

void ClearBothScreens() {
    LocalClearScreen();
    RemoteClearScreen();
}

void ClearMessageLine() {
    LocalGotoXY(1, 22);
    LocalLine("\x1b[K");
    RemoteGotoXY(1, 22);
    RemoteSendLine("\x1b[K");
}

void ShowMessage(std::string_view text) { WriteAt(1, 22, text); }

void FlushOutput() {
    Platform::LocalFlush();
    Platform::LineFlush();
}

void RemoteSetRedraw(void (*redraw)()) { redrawCaller = redraw; }

bool RemoteRedrawIfLost() {
    if (Door.LocalMode || redrawCaller == nullptr || !Platform::LineTakeScreenLost()) return false;
    callerOnly = true;
    redrawCaller();
    callerOnly = false;
    return true;
}
