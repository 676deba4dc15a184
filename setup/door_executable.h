// The door's executable as setup sees it: a file of single bytes named
// "Kivra.exe" in the current directory, opened once for reading and writing,
// written at the block's offsets and closed at the end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Setup {

inline constexpr const char* kDoorExecutableName = "Kivra.exe";

// False when the file is missing or cannot be written (no write permission,
// for root too, or a door running from it at this moment); why is then the
// file's absolute path, ": " and the system's error text.
bool OpenDoorExecutable(std::string& why);

// True when the open file holds the six length bytes of the configuration
// block at their offsets, as every build of the door does. Any other file
// of that name is no door: not one byte may be written into it.
bool DoorExecutableHasBlock();

// Writes the bytes at the file offset at once. A failing move or write ends
// the program with the run-time error report; what was written stays.
void WriteDoorBytes(std::size_t offset, std::string_view bytes);

void CloseDoorExecutable();

}  // namespace Setup
