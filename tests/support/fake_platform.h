// A scripted stand-in for the terminal and the caller's line, for in-process
// tests of the door's code: keys are queued on either side, and everything
// the door writes is collected per side.
#pragma once

#include <string>

namespace Fake {

void Reset();                          // empty queues and outputs, carrier up
void TypeLocal(const std::string& keys);   // PC codes: special keys as 0, scan
void TypeLine(const std::string& bytes);
// Keys typed that the door has not read yet, on either side.
std::size_t KeysLeft();
// Bytes the caller sends once the door has made that many writes to the
// line since the last Reset or ClearOutput: type-ahead that arrives while
// the door is still writing.
void TypeLineAfterWrites(int writes, const std::string& bytes);
void SetCarrier(bool up);
void SetLineOpens(bool opens);         // what LineOpen answers
bool LineWasOpened();
// When a wait finds no input left: the caller hangs up (true, the default)
// or the test fails (false).
void HangUpWhenIdle(bool hangUp);

const std::string& LocalOutput();
const std::string& LineOutput();
void ClearOutput();
int LineWriteCalls();

}  // namespace Fake
