// Search items of any content (not only what the entry dialogue can build)
// matched against a record of any 158 bytes, and the report's lines of
// that record. What must hold:
//   - an empty list matches every user; a list matches exactly when each
//     of its items alone does, in any order; the record is only read;
//   - each comparison is a true order: of "<", "=" and ">" exactly one
//     holds for a number item and for a date item;
//   - a text item matches only a field that begins with its first letter
//     and contains it, and always a field it is a prefix of;
//   - a flag or switch item with an empty mask matches in both modes, and
//     with any other mask never in both;
//   - the report line of a user is the name in 36 columns, then each
//     column at its width (a number one wider than five characters shifts
//     the rest by one), then CR LF; the header has one echo line per item.
// Input: the record, a count byte, then per item a code byte, a value
// length byte, the value and two bytes of number.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/console/convert.h"
#include "door/search/criteria.h"
#include "door/search/items.h"
#include "door/search/matching.h"
#include "door/search/report.h"
#include "tests/fuzz/fuzz_door.h"

namespace {

const char kCodes[] = "*012345678ABCDEFHIJLNOPSTUVZ";

void Fail(const char* what) {
    std::fprintf(stderr, "criteria_fuzz: %s\n", what);
    std::abort();
}

CriteriaList One(const CriteriaItem& item) {
    CriteriaList list;
    list.Count = 1;
    list.Items[0] = item;
    return list;
}

CriteriaItem WithComparison(CriteriaItem item, char comparison) {
    if (item.Value.empty()) item.Value = " ";
    item.Value[0] = comparison;
    return item;
}

// The width of a report column's value for this user.
std::size_t ColumnWidth(char code, const UserRecord& user) {
    switch (code) {
        case '*': return user.LastDate.Size() + 1;   // the date as stored, a blank
        case 'F': return 9;
        case 'B': case 'H': return 13;
        case 'L': return 26;
        case 'P': return 16;
        case 'N': return 0;
        case 'E': return IntToText(user.Elapsed.GetSigned(), 5).size() + 1;
        case 'T': return IntToText(user.TodayK.GetSigned(), 5).size() + 1;
        default: break;
    }
    if (code >= '0' && code <= '8') return 5;
    return 6;
}

void CheckItem(const CriteriaItem& item, const UserRecord& user) {
    const ItemField* field = FindItem(item.Code);
    if (!field) Fail("a code of the table is unknown");
    const bool matches = MatchesCriteria(One(item), user);
    switch (field->kind) {
        case ItemKind::Number:
        case ItemKind::Date: {
            int holding = 0;
            for (char c : {'<', '=', '>'}) holding += MatchesCriteria(One(WithComparison(item, c)), user);
            if (holding != 1) Fail("not exactly one of <, = and > holds");
            break;
        }
        case ItemKind::Text: {
            const std::string text = UpperText(FieldText(*field, user));
            if (item.Value.empty()) {
                if (!matches) Fail("an empty search text did not match");
            } else if (matches) {
                if (text.empty() || text[0] != item.Value[0] ||
                    text.find(item.Value) == std::string::npos)
                    Fail("a text matched that does not begin with it and contain it");
            } else if (text.compare(0, item.Value.size(), item.Value) == 0) {
                Fail("a prefix of the field did not match");
            }
            break;
        }
        case ItemKind::Flag:
        case ItemKind::Switch: {
            const bool flag = field->kind == ItemKind::Flag;
            CriteriaItem all = item, none = item;
            const std::size_t modeAt = flag ? 1 : 0;
            all.Value.resize(std::max<std::size_t>(all.Value.size(), 2), 'A');
            none.Value = all.Value;
            all.Value[modeAt] = flag ? 'I' : 'N';
            none.Value[modeAt] = flag ? 'E' : 'F';
            if (flag && (all.Value[0] < 'A' || all.Value[0] > 'D')) break;
            const bool both = MatchesCriteria(One(all), user) && MatchesCriteria(One(none), user);
            if ((item.Number & 0xFF) == 0 && !both) Fail("an empty mask did not match both ways");
            if ((item.Number & 0xFF) != 0 && both) Fail("a mask matched both ways");
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 159) return 0;
    const UserRecord user = FuzzDoor::RecordFrom(data, 158);
    CriteriaList list;
    std::size_t at = 159;
    const int wanted = data[158] % (MaxCriteriaItems + 1);
    while (list.Count < wanted && at + 4 <= size) {
        CriteriaItem& item = list.Items[list.Count++];
        item.Code = kCodes[data[at] % (sizeof kCodes - 1)];
        std::size_t length = std::min<std::size_t>(data[at + 1] % 40, size - at - 4);
        item.Value.assign(reinterpret_cast<const char*>(data + at + 2), length);
        item.Number = static_cast<std::uint16_t>(data[at + 2 + length] | (data[at + 3 + length] << 8));
        at += 4 + length;
    }

    const UserRecord copy = user;
    const bool matches = MatchesCriteria(list, user);
    if (std::memcmp(&copy, &user, sizeof user) != 0) Fail("the record changed");
    if (list.Count == 0 && !matches) Fail("an empty list did not match");
    bool each = true;
    for (int i = 0; i < list.Count; ++i) {
        each = each && MatchesCriteria(One(list.Items[i]), user);
        CheckItem(list.Items[i], user);
    }
    if (matches != each) Fail("the list is not the and of its items");
    CriteriaList reversed;
    reversed.Count = list.Count;
    std::reverse_copy(list.Items, list.Items + list.Count, reversed.Items);
    if (MatchesCriteria(reversed, user) != matches) Fail("the order of the items mattered");

    // The report's line of this user, with the items as its columns.
    const std::string line = ReportLineText(list, user);
    std::size_t width = 36;
    for (int i = 0; i < list.Count; ++i) width += ColumnWidth(list.Items[i].Code, user);
    if (line.size() != width + 2 || line.compare(width, 2, "\r\n") != 0) Fail("a report line's width");
    std::string name(user.Name.View());
    name.resize(36, ' ');
    if (line.compare(0, 36, name) != 0) Fail("the name column");
    const std::string header = ReportHeaderText(list, list);
    std::size_t lines = 0;
    for (std::size_t p = header.find("\r\n"); p != std::string::npos; p = header.find("\r\n", p + 2))
        ++lines;
    std::size_t valueLineEnds = 0;
    for (int i = 0; i < list.Count; ++i)
        for (std::size_t p = list.Items[i].Value.find("\r\n"); p != std::string::npos;
             p = list.Items[i].Value.find("\r\n", p + 2))
            ++valueLineEnds;
    if (valueLineEnds == 0 && lines != static_cast<std::size_t>(list.Count) + 3)
        Fail("the header's lines");
    return 0;
}
