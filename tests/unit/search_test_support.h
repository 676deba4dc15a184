// Search items as the entry stores them, for the matching and report tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "door/search/criteria.h"

namespace SearchTest {

inline CriteriaItem Number(char code, char comparison, std::uint16_t number) {
    return {code, std::string(1, comparison), number};
}
inline CriteriaItem Text(char code, const std::string& text) { return {code, text, 0}; }
inline CriteriaItem Flag(char set, char mode, std::uint8_t mask) {
    return {'F', std::string{set, mode}, mask};
}
inline CriteriaItem Date(char comparison, const std::string& dates) {
    return {'*', std::string(1, comparison) + dates, 0};
}
// The mask is the one the entry stores for the code.
inline CriteriaItem Switch(char code, char mode) {
    static const std::uint8_t kMasks[] = {1, 2, 4, 8, 16, 32, 64, 128, 1};
    return {code, std::string(1, mode), kMasks[code - '0']};
}
// A report column: only the code, and for "F" the set letter and a blank.
inline CriteriaItem Column(char code, char set = 0) {
    return {code, set ? std::string{set, ' '} : std::string(), 0};
}

inline CriteriaList List(std::initializer_list<CriteriaItem> items) {
    CriteriaList list;
    for (const CriteriaItem& item : items) list.Items[list.Count++] = item;
    return list;
}

}  // namespace SearchTest
