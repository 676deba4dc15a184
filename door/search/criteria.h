// The item lists typed on the command line for the search and the report.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int MaxCriteriaItems = 10;

struct CriteriaItem {
    char Code = 0;
    std::string Value;
    std::uint16_t Number = 0;
};

struct CriteriaList {
    std::uint8_t Count = 0;
    CriteriaItem Items[MaxCriteriaItems];   // Items[0] is item 1
};

enum class EntryMode { Search, Report };

void EnterItems(CriteriaList& list, EntryMode mode);
void ClearPromptLine();
