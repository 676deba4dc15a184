// The test of a user record against search items. Items are combined by
// logical and only, so their order never changes the outcome.
#include "door/search/matching.h"

#include <array>
#include <cstdint>
#include <string>

#include "door/console/convert.h"
#include "door/search/items.h"

namespace {

// Works in 32 bits so that the whole unsigned range and negative values can be compared with each
// other. An unknown comparison matches nothing.
bool Compare(char comparison, std::int32_t field, std::int32_t number) {
    switch (comparison) {
        case '<': return field < number;
        case '=': return field == number;
        case '>': return field > number;
        default: return false;
    }
}

// The two modes are opposites only for a single-bit mask. With mask 0x05 and byte 0x04 both fail,
// as one of the two flags is set; with mask 0 both hold.
bool AllOrNone(char allMode, char mode, std::uint8_t byte, std::uint8_t mask) {
    return mode == allMode ? (byte & mask) == mask : (byte & mask) == 0;
}

// Past the end the answer is a zero character, which Compare and DateTest reject as an unknown
// comparison.
char At(const std::string& text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }

std::string_view Slice(const std::string& text, std::size_t from, std::size_t count) {
    // substr throws when its start lies beyond the end, so a short Value is caught here and yields
    // an empty view.
    if (from >= text.size()) return {};
    return std::string_view(text).substr(from, count);
}

bool DateTest(const CriteriaTest::Item& item, std::string_view lastDate) {
    const std::int32_t d = DateToPacked(lastDate);
    switch (item.comparison) {
        case '<': return d < item.date1;
        case '>': return d > item.date1;
        case '=': return d == item.date1;
        // Both ends are excluded: a call on date 1 or on date 2 itself does not match, nor does
        // any date if date 1 is not before date 2.
        case '*': return item.date1 < d && d < item.date2;
        default: return false;
    }
}

bool InRange(const CriteriaTest::Item& item, std::int32_t value) {
    return value >= item.low && value <= item.high;
}

// The values "<", "=" or ">" number admits, as Compare settles them.
void SetRange(CriteriaTest::Item& item) {
    const std::int32_t number = item.number;
    switch (item.comparison) {
        case '<': item.low = INT32_MIN, item.high = number - 1; break;
        case '=': item.low = item.high = number; break;
        case '>': item.low = number + 1, item.high = INT32_MAX; break;
        default: item.low = 1, item.high = 0; break;
    }
}

bool ItemMatches(const CriteriaTest::Item& item, const UserRecord& user) {
    const ItemField& field = *item.field;
    switch (field.test) {
        case ItemTest::CompareWord: return InRange(item, FieldNumber(field, user));
        case ItemTest::CompareInt:
            return InRange(item, static_cast<std::int16_t>(FieldNumber(field, user)));
        case ItemTest::TextMatches: return TextMatches(item.text, FieldText(field, user));
        case ItemTest::TestFlagSet:
            return TestFlagSet(item.comparison, item.mode, user.Flags, item.mask);
        case ItemTest::TestSwitch:
            return TestSwitch(item.comparison, FieldByte(field, user), item.mask);
        case ItemTest::DateTest: return DateTest(item, FieldText(field, user));
    }
    return false;
}

}  // namespace

bool CompareWord(char comparison, std::uint16_t field, std::uint16_t number) {
    return Compare(comparison, static_cast<std::int32_t>(field), static_cast<std::int32_t>(number));
}

// The same bits can give another answer than in CompareWord: 0xFFFF is greater than 1 there, but
// here it is -1 and less.
bool CompareInt(char comparison, std::int16_t field, std::uint16_t number) {
    return Compare(comparison, static_cast<std::int32_t>(field), static_cast<std::int32_t>(number));
}

// Tested for every record of a pass: the field is upper-cased as UpperText
// does, a character at a time as it is compared, rather than into a text of
// its own per record.
bool TextMatches(std::string_view searchText, std::string_view fieldText) {
    if (searchText.empty()) return true;
    if (fieldText.empty()) return false;
    static constexpr auto kUpper = [] {
        std::array<char, 256> upper{};
        for (int c = 0; c < 256; ++c)
            upper[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return upper;
    }();
    auto upper = [](char c) { return kUpper[static_cast<unsigned char>(c)]; };
    if (upper(fieldText[0]) != searchText[0] || searchText.size() > fieldText.size()) return false;
    // Each place is tried at its first and last character before the rest.
    const std::size_t n = searchText.size(), last = fieldText.size() - n;
    const char first = searchText[0], final = searchText[n - 1];
    for (std::size_t at = 0; at <= last; ++at) {
        if (upper(fieldText[at]) != first || upper(fieldText[at + n - 1]) != final) continue;
        std::size_t i = 1;
        while (i + 1 < n && upper(fieldText[at + i]) == searchText[i]) ++i;
        if (i + 1 >= n) return true;
    }
    return false;
}

bool TestFlagSet(char setLetter, char mode, const std::uint8_t flags[4], std::uint8_t mask) {
    // Keeps the index within the four flag bytes, A being 0 and D being 3; a blank or missing
    // letter matches nothing.
    if (setLetter < 'A' || setLetter > 'D') return false;
    return AllOrNone('I', mode, flags[setLetter - 'A'], mask);
}

// Any mode other than N is taken as off.
bool TestSwitch(char mode, std::uint8_t switchByte, std::uint8_t mask) {
    return AllOrNone('N', mode, switchByte, mask);
}

// Packs a date so that plain integer comparison orders it: 01-02-95 gives 15 * 512 + 1 * 32 + 2 =
// 7714, moved into the upper 16 bits.
std::int32_t DateToPacked(std::string_view text) {
    text = text.substr(0, 8);
    // Parts are found by position alone, month at 0, day at 3 and year at 6; the separators are
    // not looked at. The check avoids a substr beyond the end, which would throw.
    auto part = [&](std::size_t from) -> std::uint32_t {
        return from < text.size() ? TextToInt(text.substr(from, 2)) : TextToInt("");
    };
    const std::uint32_t year = part(6) + 1900, month = part(0), day = part(3);
    // Unsigned arithmetic is the modulo 65536 of the packing.
    const std::uint32_t high = ((year - 1980) * 512 + month * 32 + day) & 0xFFFF;
    // With the wrap, year 00 gives 24576 before month and day are added, above 9728 for 99, so it
    // sorts after it. Years 16 to 79 set the top bit and come out negative, before 80.
    return static_cast<std::int32_t>(high << 16);
}

// Date 1 stands in characters 2 to 9 of Value, date 2 in 10 to 17. An item
// of no known code matches no user.
CriteriaTest PrepareCriteria(const CriteriaList& list) {
    CriteriaTest test;
    for (int i = 0; i < list.Count && i < MaxCriteriaItems; ++i) {
        const CriteriaItem& from = list.Items[i];
        const ItemField* field = FindItem(from.Code);
        if (!field) {
            test.matchesNone = true;
            continue;
        }
        CriteriaTest::Item& item = test.items[test.count++];
        item.field = field;
        item.comparison = At(from.Value, 0);
        item.mode = At(from.Value, 1);
        item.number = from.Number;
        SetRange(item);
        item.mask = static_cast<std::uint8_t>(from.Number & 0xFF);
        item.text = from.Value;
        item.date1 = DateToPacked(Slice(from.Value, 1, 8));
        item.date2 = DateToPacked(Slice(from.Value, 9, 8));
    }
    return test;
}

// A test has no effect beyond its answer, so the first item that fails
// decides.
bool MatchesCriteria(const CriteriaTest& test, const UserRecord& user) {
    if (test.matchesNone) return false;
    // Without items the loop does not run, so an empty list matches every user.
    for (int i = 0; i < test.count; ++i)
        if (!ItemMatches(test.items[i], user)) return false;
    return true;
}

// Prepares the list anew on each call. A pass over many records should call PrepareCriteria once
// and use the overload above.
bool MatchesCriteria(const CriteriaList& list, const UserRecord& user) {
    return MatchesCriteria(PrepareCriteria(list), user);
}
