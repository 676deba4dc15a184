// What a side's screen shows, as a real terminal would draw the bytes it
// received: an 80 x 25 libvterm per side. Positions are column, row, both
// counted from 1, as the door counts them. Cell text comes back as UTF-8 so
// tests can compare frame characters as they read them ("╔", "═").
#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace E2e {

// How the side's bytes are to be read: UTF-8 (a local console in a UTF-8
// locale) or code page 437 (the caller's terminal, and a console in any
// other locale, which shows the door's bytes as they are).
enum class Charset { Utf8, Cp437 };

struct Screen {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    Charset charset = Charset::Utf8;
    int columns = 80;
    int rows = 25;
    std::size_t fed = 0;         // how much of the side's bytes it has drawn
    // The caller's terminal is an ANSI-BBS terminal: ESC [2J also takes its
    // cursor home, as ANSI.SYS does (libvterm, like xterm, leaves it).
    bool homeOnClear = false;
    // The terminal answers what it is asked (the cursor position, ESC [6n)
    // as a real one would; the answers wait here until the session sends
    // them. Off, they are dropped.
    bool answers = false;
    std::string replies;
    // ANSI.SYS's own pair, which BBS terminals keep: ESC [s saves the
    // cursor, ESC [u puts it back (libvterm reads ESC [s as a margin).
    bool ansiSysCursorSave = false;
    int savedColumn = 1, savedRow = 1;

    Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    ~Screen();
};

void ScreenOpen(Screen& screen, Charset charset, int columns = 80, int rows = 25);

// Draws what of the side's accumulated bytes it has not drawn yet.
void ScreenSync(Screen& screen, std::string_view allBytes);

// Code page 437 byte to its character as UTF-8 (below 128: unchanged).
std::string Cp437ToUtf8(unsigned char byte);
std::string Cp437TextToUtf8(std::string_view bytes);

// Text of length cells from (column, row); a cell never written is a blank.
std::string ScreenText(const Screen& screen, int column, int row, int length);
// The whole row with trailing blanks removed.
std::string ScreenRow(const Screen& screen, int row);
bool ScreenBlank(const Screen& screen);

struct CellStyle {
    int foreground = -1;     // palette index 0-15, -1 for the default colour
    int background = -1;
    bool bold = false;
};
CellStyle ScreenCellStyle(const Screen& screen, int column, int row);
void ScreenCursor(const Screen& screen, int& column, int& row);

// The screen as text lines, with the cursor position, for failure messages.
std::string ScreenDump(const Screen& screen);

}  // namespace E2e
