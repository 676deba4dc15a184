// The test of a user record against search items. Items are combined by
// logical and only, so their order never changes the outcome.
#include "door/search/matching.h"

#include <string>

#include "door/console/convert.h"
#include "door/search/items.h"

namespace {

bool Compare(char comparison, std::int32_t field, std::int32_t number) {
    switch (comparison) {
        case '<': return field < number;
        case '=': return field == number;
        case '>': return field > number;
        default: return false;
    }
}

bool AllOrNone(char allMode, char mode, std::uint8_t byte, std::uint8_t mask) {
    return mode == allMode ? (byte & mask) == mask : (byte & mask) == 0;
}

char At(const std::string& text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }

std::string_view Slice(const std::string& text, std::size_t from, std::size_t count) {
    if (from >= text.size()) return {};
    return std::string_view(text).substr(from, count);
}

// Date 1 stands in characters 2 to 9 of Value, date 2 in 10 to 17.
bool DateTest(const CriteriaItem& item, std::string_view lastDate) {
    const std::int32_t d = DateToPacked(lastDate);
    const std::int32_t d1 = DateToPacked(Slice(item.Value, 1, 8));
    switch (At(item.Value, 0)) {
        case '<': return d < d1;
        case '>': return d > d1;
        case '=': return d == d1;
        case '*': return d1 < d && d < DateToPacked(Slice(item.Value, 9, 8));
        default: return false;
    }
}

bool ItemMatches(const CriteriaItem& item, const UserRecord& user) {
    const ItemField* field = FindItem(item.Code);
    if (!field) return false;
    const std::uint8_t mask = static_cast<std::uint8_t>(item.Number & 0xFF);
    switch (field->test) {
        case ItemTest::CompareWord:
            return CompareWord(At(item.Value, 0), field->number(user), item.Number);
        case ItemTest::CompareInt:
            return CompareInt(At(item.Value, 0), static_cast<std::int16_t>(field->number(user)),
                              item.Number);
        case ItemTest::TextMatches: return TextMatches(item.Value, field->text(user));
        case ItemTest::TestFlagSet:
            return TestFlagSet(At(item.Value, 0), At(item.Value, 1), user.Flags, mask);
        case ItemTest::TestSwitch:
            return TestSwitch(At(item.Value, 0), field->switchByte(user), mask);
        case ItemTest::DateTest: return DateTest(item, field->text(user));
    }
    return false;
}

}  // namespace

bool CompareWord(char comparison, std::uint16_t field, std::uint16_t number) {
    return Compare(comparison, static_cast<std::int32_t>(field), static_cast<std::int32_t>(number));
}

bool CompareInt(char comparison, std::int16_t field, std::uint16_t number) {
    return Compare(comparison, static_cast<std::int32_t>(field), static_cast<std::int32_t>(number));
}

// Tested for every record of a pass: the field is upper-cased as UpperText
// does, a character at a time as it is compared, rather than into a text of
// its own per record.
bool TextMatches(std::string_view searchText, std::string_view fieldText) {
    if (searchText.empty()) return true;
    if (fieldText.empty()) return false;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (upper(fieldText[0]) != searchText[0] || searchText.size() > fieldText.size()) return false;
    const std::size_t last = fieldText.size() - searchText.size();
    for (std::size_t at = 0; at <= last; ++at) {
        std::size_t i = 0;
        while (i < searchText.size() && upper(fieldText[at + i]) == searchText[i]) ++i;
        if (i == searchText.size()) return true;
    }
    return false;
}

bool TestFlagSet(char setLetter, char mode, const std::uint8_t flags[4], std::uint8_t mask) {
    if (setLetter < 'A' || setLetter > 'D') return false;
    return AllOrNone('I', mode, flags[setLetter - 'A'], mask);
}

bool TestSwitch(char mode, std::uint8_t switchByte, std::uint8_t mask) {
    return AllOrNone('N', mode, switchByte, mask);
}

std::int32_t DateToPacked(std::string_view text) {
    text = text.substr(0, 8);
    auto part = [&](std::size_t from) -> std::uint32_t {
        return from < text.size() ? TextToInt(text.substr(from, 2)) : TextToInt("");
    };
    const std::uint32_t year = part(6) + 1900, month = part(0), day = part(3);
    // Unsigned arithmetic is the modulo 65536 of the packing.
    const std::uint32_t high = ((year - 1980) * 512 + month * 32 + day) & 0xFFFF;
    return static_cast<std::int32_t>(high << 16);
}

// A test has no effect beyond its answer, so the first item that fails
// decides.
bool MatchesCriteria(const CriteriaList& list, const UserRecord& user) {
    for (int i = 0; i < list.Count && i < MaxCriteriaItems; ++i)
        if (!ItemMatches(list.Items[i], user)) return false;
    return true;
}

