// Patching the door's executable in place. Nothing is read or checked: any
// file of that name takes the bytes, and every answer is written as soon as
// it is given, so a run stopped half-way keeps the answers so far.
#include "setup/door_executable.h"

#include <string>

#include "platform/files.h"

namespace Setup {

namespace {
int doorFd = -1;
}  // namespace

bool OpenDoorExecutable() {
    doorFd = Platform::OpenReadWrite(kDoorExecutableName);
    return doorFd >= 0;
}

void WriteDoorBytes(std::size_t offset, std::string_view bytes) {
    Platform::SeekTo(doorFd, offset, kDoorExecutableName);
    Platform::WriteAll(doorFd, bytes.data(), bytes.size(), kDoorExecutableName);
}

void CloseDoorExecutable() {
    if (doorFd < 0) return;
    Platform::CloseFile(doorFd, kDoorExecutableName);
    doorFd = -1;
}

}  // namespace Setup
