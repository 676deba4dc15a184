// setup's console: the four things it needs of the PC screen and keyboard
// (write, read a key, wait, the window's size), reached through one table of
// functions so that the editor and the flow can be driven by a scripted
// console in tests. The program binds the local terminal with
// UseLocalConsole (console_local.cpp); nothing else here knows the OS.
#pragma once

#include <string_view>

namespace Setup {

struct ConsoleFunctions {
    // Text in code page 437, with ANSI sequences, at the cursor.
    void (*write)(std::string_view bytes);
    // One key as the PC keyboard gives it: a character code, or 0 and then
    // the scan code on the next call. Waits for a key.
    int (*readKey)();
    void (*sleepMs)(int ms);
    void (*screenSize)(int& columns, int& rows);
    // Gives the terminal back its own screen, as it was before setup
    // started; false when setup has none of its own (nothing done).
    // Optional.
    bool (*leaveScreen)();
};

// Installs the console every later call goes to.
void SetConsole(const ConsoleFunctions& functions);

// Binds the local terminal of the platform layer (raw mode, restored at
// every end of the program).
void UseLocalConsole();

void ConsoleWrite(std::string_view bytes);
int ConsoleReadKey();
void ConsoleSleep(int ms);
void ConsoleScreenSize(int& columns, int& rows);
bool ConsoleLeaveScreen();

// Cursor placement and clearing as the ANSI console understands them.
void ConsoleGotoXY(int column, int row);
void ConsoleClearScreen();

inline constexpr std::string_view kLineEnd = "\r\n";

}  // namespace Setup
