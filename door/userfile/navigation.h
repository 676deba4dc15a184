// Moves between users. The record on the form is written back before every
// move, and a record above the caller's level is never shown.
#pragma once

#include <cstdint>

#include "door/record/user_record.h"

void NextUser(UserRecord& record, std::int32_t& n, bool redraw, bool writeBack);
void PreviousUser(UserRecord& record, std::int32_t& n, bool writeBack);
void FirstUser(UserRecord& record, std::int32_t& n);
void LastUser(UserRecord& record, std::int32_t& n);
void GotoUserNumber(UserRecord& record, std::int32_t& n);
void NewUser(UserRecord& record, std::int32_t& n);
