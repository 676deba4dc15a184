// The test of a user record against a list of search items, and the two
// search commands that move to the next matching user.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/record/user_record.h"
#include "door/search/criteria.h"
#include "door/search/items.h"

// The items of the last "$", kept for "%" while the door runs.
extern CriteriaList SearchCriteria;

// A list of search items made ready for a pass that tests every record
// against it: each item's field, test and values are looked up once, not
// once per record. It holds views of the list's texts: the list outlives it.
struct CriteriaTest {
    struct Item {
        const ItemField* field = nullptr;
        char comparison = 0;  // numbers, dates; the mode of a switch; a flag's set letter
        char mode = 0;        // a flag's "I" or "E"
        std::uint16_t number = 0;
        // A number item holds the values from low to high (none when low >
        // high): the comparison is settled once, not for every record.
        std::int32_t low = 1, high = 0;
        std::uint8_t mask = 0;
        std::string_view text;   // a text item's search text
        std::int32_t date1 = 0;  // a date item's dates, packed
        std::int32_t date2 = 0;
    };
    bool matchesNone = false;  // an item of no known code
    int count = 0;
    Item items[MaxCriteriaItems];
};

CriteriaTest PrepareCriteria(const CriteriaList& list);

// True when the user satisfies every item (true for an empty list).
bool MatchesCriteria(const CriteriaTest& test, const UserRecord& user);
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
