// A scripted console for setup's in-process tests: keys are queued in a
// readable notation, and what setup writes is drawn on a small model of an
// ANSI screen (cursor placement, clear, line ends, the bell), so tests check
// what the user would see where.
#pragma once

#include <string>
#include <vector>

namespace SetupFake {

// Resets keys, screen, bells and sleeps and installs the console. The
// screen model takes the given size, and so does the size setup asks for.
void Install(int columns = 80, int rows = 25);

// Keys in PC codes. Plain characters stand for themselves; names in braces
// are keys: {Enter} {Bs} {Esc} {Up} {Down} {Left} {Right} {Home} {End} {Ins}
// {Del} {F1}; {N*Name} repeats a key N times ({80*Right}).
void Type(const std::string& keys);

// Keys not read yet, counted as key presses.
int KeysLeft();
// True when setup read a key after the queue was empty: it then got Up,
// which ends any entry, so a test cannot hang.
bool RanOut();

int Bells();
const std::vector<int>& Sleeps();
// Keys already read when the first sleep began.
int KeysReadBeforeFirstSleep();

// Every byte written, as written.
const std::string& Output();

// The screen model: cells hold code page 437 bytes; positions count from 1.
std::string Text(int column, int row, int length);
std::string Row(int row);   // trailing blanks removed
void Cursor(int& column, int& row);

}  // namespace SetupFake
