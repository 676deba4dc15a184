// The item lists typed on the command line for the search and the report,
// and the dialogue that fills them. Entry decides nothing about users.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int MaxCriteriaItems = 10;

// What an item holds depends on the kind of its code (door/search/items.h).
// In search mode:
//   number  Value: the comparison "<", "=" or ">"; Number: the number
//   text    Value: the search text, upper-cased, 0 to 35 characters
//   flag    Value: the set letter A-D, then "I" (every mask flag set) or
//           "E" (no mask flag set); Number: the mask in its low 8 bits
//   date    Value: "<" before, ">" after, "=" on or "*" between, then date 1
//           as typed (MM-DD-YY), for "*" date 2 directly after it
//   switch  Value: "N" on or "F" off; Number: the bit mask of the code
// In report mode only Code is set, and for "F" Value is the set letter and
// a blank. Members a kind does not use are never read.
struct CriteriaItem {
    char Code = 0;
    std::string Value;
    std::uint16_t Number = 0;
};

struct CriteriaList {
    std::uint8_t Count = 0;
    CriteriaItem Items[MaxCriteriaItems];  // Items[0] is item 1
};

enum class EntryMode { Search, Report };

// Rebuilds list from empty; returns after MaxCriteriaItems items or a "Q".
void EnterItems(CriteriaList& list, EntryMode mode);
// Blanks the prompt area of row 20 (columns 28 to 78) and parks the cursor
// at its start on both sides.
void ClearPromptLine();

// The value entries: each fills the item just added, whose code key was
// accepted and echoed at the cursor.
void EnterNumberValue(CriteriaItem& item);
void EnterTextValue(CriteriaItem& item);
void EnterFlagValue(CriteriaItem& item, EntryMode mode);  // report mode: the letter only
void EnterDateValue(CriteriaItem& item);
void EnterSwitchValue(CriteriaItem& item, char key);
