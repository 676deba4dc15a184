// The permission rule: a caller never sees, and never changes, a user whose
// security level is above his own.
#pragma once

#include <cstdint>

#include "door/record/user_record.h"

// Tested for every record of a pass: inline.
inline bool IsPermittedFor(const UserRecord& record, std::uint16_t callerSecurity) {
    return record.Security.Get() <= callerSecurity;
}
