// The test of CurrentUser against a list of search items, and the two
// search commands.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/search/criteria.h"
#include "door/userfile/user_record.h"

extern CriteriaList SearchCriteria;

bool MatchesCriteria(const CriteriaList& list);
bool MatchesCriteria(const CriteriaList& list, const UserRecord& user);
bool CompareWord(char comparison, std::uint16_t field, std::uint16_t number);
bool CompareInt(char comparison, std::int16_t field, std::uint16_t number);
bool TextMatches(std::string_view searchText, std::string_view fieldText);
bool TestFlagSet(char setLetter, char mode, const std::uint8_t flags[4],
                 std::uint8_t mask);
bool TestSwitch(char mode, std::uint8_t switchByte, std::uint8_t mask);
std::int32_t DateToPacked(std::string_view text);

void StartSearch();
void FindNext();
