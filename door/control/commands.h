// The command loop and the operations the control subsystem owns itself.
#pragma once

#include <cstdint>

void RunCommandLoop();
void DispatchCommand(std::uint8_t key);
void SaveAndQuit();
void ShowFunctionNotice();
