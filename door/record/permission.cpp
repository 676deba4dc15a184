/*
 * Compares the two levels so that equal security is still permitted.
 */
#include "door/record/permission.h"

bool IsPermittedFor(const UserRecord& record, std::uint16_t callerSecurity) {
    return record.Security.Get() <= callerSecurity;
}
