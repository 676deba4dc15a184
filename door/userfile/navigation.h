// Moves between users. The record on the form is written back before every
// move, and a record above the caller's level is never left in the record
// that reaches the screen. The moves draw nothing: each says what happened,
// and the command that made it redraws the form and tells the sysop.
#pragma once

#include <cstdint>

#include "door/record/user_record.h"
#include "door/userfile/write_back.h"

enum class MoveOutcome {
    Moved,       // the record (and maybe its number) changed: the form is redrawn
    Refused,     // the write-back before the move was refused: nothing moved
    NoSuchUser,  // "G" to a number the file does not hold, or may not be shown
    Full,        // "@" on a file that holds as many users as can be numbered
};

struct MoveResult {
    MoveOutcome outcome = MoveOutcome::Moved;
    WriteBackResult writeBack;  // the write-back made first, when one was
};

MoveResult NextUser(UserRecord& record, std::int32_t& n, bool writeBack);
MoveResult PreviousUser(UserRecord& record, std::int32_t& n, bool writeBack);
MoveResult FirstUser(UserRecord& record, std::int32_t& n);
MoveResult LastUser(UserRecord& record, std::int32_t& n);
// The jump to user wanted, after the write-back its command made (n is then
// the number the record on the form has, a new user's included).
MoveResult GotoUserNumber(UserRecord& record, std::int32_t& n, std::uint16_t wanted);
MoveResult NewUser(UserRecord& record, std::int32_t& n);
