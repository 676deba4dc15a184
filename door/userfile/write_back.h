// Writing the record on the form back into Users.Bbs while the BBS runs
// beside the door. What stays true:
// - only the fields the sysop changed since the record was read (by the
//   editors, the macro or the switches) are written, over the record as it
//   is on disk at that moment; every other byte, the ones the door does not
//   interpret included, stays as the BBS left it. Where both changed a
//   field, the sysop's value wins. A record with no change is not written;
// - a record is written only where its user still is: the name on disk at
//   its number is the name as read. A record gone (the file shrank) or
//   replaced by another user is not written anywhere;
// - a new user is appended at the end of the file as it is at the moment of
//   writing, one whole record or, after a short write, nothing;
// - each read-compare-write holds a write lock on that record's 158 bytes,
//   an append one on the end of the file, for that step only. A lock another
//   program holds is waited for a couple of seconds at most, then the
//   write-back gives up without writing.
#pragma once

#include <cstdint>
#include <vector>

#include "door/record/user_fields.h"
#include "door/record/user_record.h"

enum class WriteBackOutcome {
    Unchanged,  // nothing to write: no field changed, or only to what is there
    Written,    // the changed fields written over the record on disk
    Appended,   // a new user, now the last record
    Locked,     // another program held the lock for the whole wait
    Gone,       // the user is no longer at this number
    NotFound,   // Users.Bbs could not be opened
};

// What a write-back did, for its caller and the journal of changes.
struct WriteBackResult {
    WriteBackOutcome outcome = WriteBackOutcome::Unchanged;
    std::int32_t number = 0;                // where the record is (an append: where it landed)
    UserRecord before{};                    // the record on disk before (Written)
    UserRecord after{};                     // and after, or the record appended
    std::vector<const UserField*> changed;  // the fields written (Written)
};

// Writes record back at n; an append changes n to where the record landed.
WriteBackResult WriteUser(const UserRecord& record, std::int32_t& n);

// The write-back as a command makes it before it goes on. False when the
// command must not be carried out: the lock stayed held, or the user is
// gone (a message on row 22 says which). The same key again right after a
// refusal for a gone user goes on without writing; after a held lock it
// tries again. Users.Bbs not found is fatal error 4.
bool WriteBackOrRefuse(const UserRecord& record, std::int32_t& n);
