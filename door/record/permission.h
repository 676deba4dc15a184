// The permission rule: a caller never sees, and never changes, a user whose
// security level is above his own.
#pragma once

#include <cstdint>

#include "door/record/user_record.h"

bool IsPermittedFor(const UserRecord& record, std::uint16_t callerSecurity);
