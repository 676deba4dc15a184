// The test of a user record against a list of search items, and the two
// search commands that move to the next matching user.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/record/user_record.h"
#include "door/search/criteria.h"

// The items of the last "$", kept for "%" while the door runs.
extern CriteriaList SearchCriteria;

// True when the user satisfies every item (true for an empty list).
bool MatchesCriteria(const CriteriaList& list, const UserRecord& user);

// The field compared with number by "<", "=" or ">", both widened to 32
// bits: zero-extended for CompareWord, sign-extended for CompareInt.
bool CompareWord(char comparison, std::uint16_t field, std::uint16_t number);
bool CompareInt(char comparison, std::int16_t field, std::uint16_t number);
// The field begins with the search text's first letter (case ignored) and
// contains the search text; an empty search text matches everything.
bool TextMatches(std::string_view searchText, std::string_view fieldText);
// Mode "I": every bit of mask set in the set's byte; "E": none of them.
bool TestFlagSet(char setLetter, char mode, const std::uint8_t flags[4], std::uint8_t mask);
// Mode "N": every bit of mask set in the byte; "F": none of them.
bool TestSwitch(char mode, std::uint8_t switchByte, std::uint8_t mask);
// A MM-DD-YY text as a DOS packed date and time (the time 0), compared as a
// signed 32-bit value. Years count from 1900, modulo 65536 in the packing.
std::int32_t DateToPacked(std::string_view text);

// "$": asks for new items, then moves to the next matching user. Like "%"
// and "R", it runs after the record on the form was written back and the
// message line cleared (door/control/write_back_report.h).
void StartSearch();
// "%": the next user matching the items of the last "$".
void FindNext();
