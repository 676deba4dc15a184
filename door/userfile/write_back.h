// Writing the record on the form back into Users.Bbs while the BBS runs
// beside the door. What stays true:
// - only the fields the sysop changed since the record was read (by the
//   editors, the macro or the switches) are written, over the record as it
//   is on disk at that moment; every other byte, the ones the door does not
//   interpret included, stays as the BBS left it. Where both changed a
//   field, the sysop's value wins. A change is a change of value: a text's
//   length and its characters within it, never the bytes past its length,
//   so a field an editor padded with blanks but did not change is neither
//   written nor journalled. A record with no change is not written;
// - a record is written only where its user still is: the name on disk at
//   its number is the name as read. A record gone (the file shrank) or
//   replaced by another user is not written anywhere;
// - a new user is appended at the end of the file as it is at the moment of
//   writing, one whole record or, after a short write, nothing; never as
//   record 65,536 or later, which no record number can name;
// - each step (lock, read-compare, write, journal line) works on the file
//   that is Users.Bbs at that moment: a file renamed over it while the step
//   waited for its lock is opened anew and the step starts again;
// - a step is whole or not at all: one write of the merged bytes, made only
//   where it cannot cross the file-size limit, what was there put back when
//   it comes up short, synced before its journal line, and the termination
//   signals held from the lock to the close, so that an end by signal falls
//   between two steps;
// - each read-compare-write holds a write lock on that record's 158 bytes,
//   an append one on the end of the file, for that step only, and the bytes
//   written are synced to the file before the lock is let go. A lock another
//   program holds is waited for in its queue, beside the nodes, two seconds
//   at most, then the write-back gives up without writing; a wait past one
//   second is said meanwhile (SetLockWaitSay);
// - a record with no change takes no lock: its user is only looked for at
//   its number, so a move that writes nothing costs a look-up and a read.
// This file answers what happened; door/control says it to the sysop.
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
    TooLarge,   // the write would cross this process's file-size limit
    Full,       // a new user, but the file holds as many records as can be numbered
    ViewOnly,   // the door runs view only: Users.Bbs is never written
};

// What a write-back did, for its caller and the journal of changes.
struct WriteBackResult {
    WriteBackOutcome outcome = WriteBackOutcome::Unchanged;
    std::int32_t number = 0;                // where the record is (an append: where it landed)
    UserRecord before{};                    // the record on disk before (Written)
    UserRecord after{};                     // and after, or the record appended
    std::vector<const UserField*> changed;  // the fields written (Written)
    bool journalFailed = false;             // its journal line could not be written
    bool goingOn = false;                   // a refusal the same key again passes (below)
    bool waitSaid = false;                  // the wait for its lock was said meanwhile
    bool again = false;                     // the same key right after such a refusal (below)
    bool editLost = false;                  // such a refusal, and the form holds a change
};

// Told when a write-back's wait for its lock has passed a second and goes
// on, so that the message line can say why the door is still; it may draw.
// Gives the one set before; nullptr: nothing is said.
using LockWaitSay = void (*)();
LockWaitSay SetLockWaitSay(LockWaitSay say);

// Writes record back at n; an append changes n to where the record landed.
// The journal line of what was written is written with it.
WriteBackResult WriteUser(const UserRecord& record, std::int32_t& n);

// The write-back as a command makes it before it goes on. The command goes
// on after Unchanged, Written and Appended, and after Gone when the same key
// is pressed again right after a refusal for a gone user (goingOn is then
// set); after a held lock the same key tries again. A refusal that waiting
// cannot cure (Gone, TooLarge, Full) met again by the same key pressed
// right after the first sets again: "Q" then ends the door unwritten when
// editLost says the form holds a change (a gone user's form may hold none:
// "Q" then ends as it does after a write).
WriteBackResult WriteBackBeforeCommand(const UserRecord& record, std::int32_t& n);
bool CommandMayGoOn(const WriteBackResult& result);
