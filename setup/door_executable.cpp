// Patching the door's executable in place. Only the block's length bytes
// are read, to know the file for the door's before anything is written;
// every answer is written as soon as it is given, so a run stopped half-way
// keeps the answers so far.
#include "setup/door_executable.h"

#include <string>

#include "common/config_layout.h"
#include "platform/files.h"
#include "platform/files_writable.h"

namespace Setup {

namespace {
int doorFd = -1;
}  // namespace

bool OpenDoorExecutable(std::string& why) {
    std::string reason;
    doorFd = Platform::OpenWritableFile(kDoorExecutableName, reason);
    if (doorFd >= 0) return true;
    why = Platform::AbsolutePath(Platform::ResolveCaseInsensitive(kDoorExecutableName)) + ": " +
          reason;
    return false;
}

bool DoorExecutableHasBlock() {
    char block[ConfigLayout::kSize];
    std::size_t got = 0;
    Platform::SeekTo(doorFd, ConfigLayout::kFileOffset, kDoorExecutableName);
    while (got < sizeof block) {
        std::size_t n =
            Platform::ReadSome(doorFd, block + got, sizeof block - got, kDoorExecutableName);
        if (n == 0) return false;  // too short to hold the block
        got += n;
    }
    for (const ConfigLayout::Field& field : ConfigLayout::kFields)
        if (static_cast<std::uint8_t>(block[field.blockOffset]) != field.length) return false;
    return true;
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
