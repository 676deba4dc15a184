// The command loop and the operations the control subsystem owns itself.
#pragma once

#include <cstdint>

void RunCommandLoop();
void DispatchCommand(std::uint8_t key);
// Q's work before the end: the record on the form written back, both
// screens cleared. False when the write-back was refused (row 22 says why):
// the door then goes on. "Q" again right after a refusal that waiting cannot
// cure ends the door here, the edit not written.
bool SaveAndQuit();
void ShowFunctionNotice();
