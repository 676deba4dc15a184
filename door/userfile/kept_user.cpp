/*
 * Holds the one base record of the write-backs, replaced whole by a read or a new user and field
 * by field after a write.
 */
#include "door/userfile/kept_user.h"

#include "door/record/user_fields.h"

namespace {

KeptUser kept;

}  // namespace

void KeepAsRead(const UserRecord& record, std::int32_t n) {
    kept.asRead = record;
    kept.number = n;
    kept.inFile = true;
}

void KeepNewUser(const UserRecord& record, std::int32_t n) {
    kept.asRead = record;
    kept.number = n;
    kept.inFile = false;
}

void KeepFieldsWritten(const UserRecord& record) {
    // The number and inFile stay as they were.
    for (const UserField& f : UserFields()) CopyField(f, kept.asRead, record);
}

const KeptUser& Kept() { return kept; }
