// The door's state as the fuzz targets start it: a fresh DoorState, a
// remote caller unless told otherwise, colours that tell the roles apart,
// and an empty fake terminal and line.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "door/state/door_state.h"
#include "tests/support/fake_platform.h"

namespace FuzzDoor {

inline void Reset(bool localMode = false, std::uint16_t callerSecurity = 65000) {
    Fake::Reset();
    Door = DoorState{};
    Door.LocalMode = localMode;
    Door.CallerSecurity = callerSecurity;
    Door.BorderColour = "\x1b[0;34m";
    Door.CommandColour = "\x1b[1;33m";
    Door.TextColour = "\x1b[0;36m";
    Door.ValueColour = "\x1b[1;37m";
}

// The first n bytes of data as a 158-byte record, the rest zero.
inline UserRecord RecordFrom(const std::uint8_t* data, std::size_t size) {
    UserRecord r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(&r, data, size < sizeof r ? size : sizeof r);
    return r;
}

}  // namespace FuzzDoor
