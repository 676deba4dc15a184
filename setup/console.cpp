// The console table and the few ANSI sequences setup places and clears
// with. Until a console is installed nothing is written and every key read
// is Up, which ends any entry, so a forgotten console can never hang.
#include "setup/console.h"

#include <string>

namespace Setup {

namespace {

void NoWrite(std::string_view) {}
int NoKey() {
    static bool scanNext = false;
    scanNext = !scanNext;
    return scanNext ? 0 : 72;
}
void NoSleep(int) {}
void DefaultSize(int& columns, int& rows) {
    columns = 80;
    rows = 25;
}

ConsoleFunctions console{NoWrite, NoKey, NoSleep, DefaultSize, nullptr};

}  // namespace

void SetConsole(const ConsoleFunctions& functions) { console = functions; }

void ConsoleWrite(std::string_view bytes) { console.write(bytes); }
int ConsoleReadKey() { return console.readKey(); }
void ConsoleSleep(int ms) { console.sleepMs(ms); }
void ConsoleScreenSize(int& columns, int& rows) { console.screenSize(columns, rows); }
bool ConsoleLeaveScreen() { return console.leaveScreen && console.leaveScreen(); }

void ConsoleGotoXY(int column, int row) {
    ConsoleWrite("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void ConsoleClearScreen() { ConsoleWrite("\x1b[2J\x1b[H"); }

}  // namespace Setup
