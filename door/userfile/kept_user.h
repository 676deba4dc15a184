// The record on the form as it was read: the base of every write-back. The
// write-back compares the form with it to know which fields the sysop
// changed, and finds the user at its number by its name. Every read that
// may put a record on the form keeps it; "@" keeps the new user's template.
#pragma once

#include <cstdint>

#include "door/record/user_record.h"

struct KeptUser {
    UserRecord asRead{};
    std::int32_t number = -1;
    bool inFile = false;  // false: a new user that is not in the file yet
};

void KeepAsRead(const UserRecord& record, std::int32_t n);
void KeepNewUser(const UserRecord& record, std::int32_t n);
// After a write-back the form's fields are what the file holds for them:
// the base takes them, so they count as changes no more, and the name the
// next write-back looks for is the one just written.
void KeepFieldsWritten(const UserRecord& record);
const KeptUser& Kept();
