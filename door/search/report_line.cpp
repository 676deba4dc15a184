// The report's columns. The heading of each column stands in a table keyed
// by the item codes; the field behind a code comes from the item table
// (door/search/items.h). Every heading is as wide as the values under it,
// so the columns line up.
#include "door/search/report_line.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace {

struct ReportColumn {
    char code;
    const char* heading;  // in the flag heading "?" stands for the set letter
    ColumnKind kind;
};

constexpr ReportColumn kColumns[] = {
    {'*', "Date     ", ColumnKind::Date},
    {'0', "Deld ", ColumnKind::Switch},
    {'1', "Cls  ", ColumnKind::Switch},
    {'2', "Cont ", ColumnKind::Switch},
    {'3', "Ansi ", ColumnKind::Switch},
    {'4', "NKil ", ColumnKind::Switch},
    {'5', "IgDL ", ColumnKind::Switch},
    {'6', "FScE ", ColumnKind::Switch},
    {'7', "Quet ", ColumnKind::Switch},
    {'8', "HotK ", ColumnKind::Switch},
    {'A', "Calls ", ColumnKind::Number},
    {'B', "Busin.phone  ", ColumnKind::Text},
    {'C', "Credt ", ColumnKind::Number},
    {'D', "Dlds  ", ColumnKind::Number},
    {'E', "Elpsd ", ColumnKind::Number},
    {'F', "Flag ?   ", ColumnKind::Flag},
    {'H', "Home phone   ", ColumnKind::Text},
    {'I', "UplsK ", ColumnKind::Number},
    {'J', "DldsK ", ColumnKind::Number},
    {'L', "Location                  ", ColumnKind::Text},
    {'O', "Pndng ", ColumnKind::Number},
    {'P', "Password        ", ColumnKind::Text},
    {'S', "Sec   ", ColumnKind::Number},
    {'T', "TdayK ", ColumnKind::Number},
    {'U', "Upls  ", ColumnKind::Number},
    {'V', "LpwdC ", ColumnKind::Number},
    {'Z', "Scrnl ", ColumnKind::Number},
    {'N', "", ColumnKind::None},  // the name is always the first column
};

// The width of a kind's values; a text column is as wide as its heading.
constexpr std::size_t ColumnWidth(const ReportColumn& c) {
    switch (c.kind) {
        case ColumnKind::Date: return 9;
        case ColumnKind::Switch: return 5;
        case ColumnKind::Number: return 6;
        case ColumnKind::Flag: return 9;
        case ColumnKind::Text: return std::string_view(c.heading).size();
        case ColumnKind::None: return 0;
    }
    return 0;
}

constexpr bool HeadingsFitTheirColumns() {
    for (const ReportColumn& c : kColumns)
        if (std::string_view(c.heading).size() != ColumnWidth(c)) return false;
    return true;
}
static_assert(HeadingsFitTheirColumns());

// No column is wider than kWidestText: a line is at most kMostReportLine.
constexpr bool TextColumnsFitTheLine() {
    for (const ReportColumn& c : kColumns)
        if (ColumnWidth(c) > kWidestText) return false;
    return true;
}
static_assert(TextColumnsFitTheLine());

const ReportColumn* FindColumn(char code) {
    for (const ReportColumn& c : kColumns)
        if (c.code == code) return &c;
    return nullptr;
}

char At(const std::string& text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }

// The text cut or filled with blanks to a text column's width. The blanks
// are put over the widest text column whatever the width, with no call,
// and the next column goes over those past the width; the line's room
// holds them, as no column before is wider either.
char* PutPadded(char* at, std::string_view text, std::size_t width) {
    std::memset(at, ' ', kWidestText);
    std::memcpy(at, text.data(), std::min(text.size(), width));
    return at + width;
}

// kNameWidth bytes of 0xFF, then as many zeros: the kNameWidth bytes from
// kNameWidth - n on keep the first n characters of a text and blank the
// rest.
constexpr auto kKeepMasks = [] {
    std::array<unsigned char, 2 * kNameWidth> bytes{};
    for (std::size_t i = 0; i < kNameWidth; ++i) bytes[i] = 0xFF;
    return bytes;
}();

// The name padded to its column, on every line: the kNameWidth bytes from
// the name's first character on (the last of them is the next field's, and
// always blanked) are masked to blanks past the length, with no branch and
// no call, where a copy of the length and a fill of the rest cost more than
// the line's other columns together.
char* PutName(char* at, const UserRecord& user) {
    static_assert(offsetof(UserRecord, Name) + 1 + kNameWidth <= sizeof(UserRecord) &&
                  sizeof user.Name.chars < kNameWidth);
    const auto* chars =
        reinterpret_cast<const unsigned char*>(&user) + offsetof(UserRecord, Name) + 1;
    const unsigned char* keep = kKeepMasks.data() + kNameWidth - user.Name.Size();
    unsigned char padded[kNameWidth];
    for (std::size_t i = 0; i < kNameWidth; ++i)
        padded[i] = static_cast<unsigned char>((chars[i] & keep[i]) | (' ' & ~keep[i]));
    std::memcpy(at, padded, kNameWidth);
    return at + kNameWidth;
}

char* Put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// As WordToText and IntToText give it: right-aligned in five, a wider
// value (-32768) whole, and it shifts the rest of its line.
char* PutNumber(char* at, std::int32_t value) {
    constexpr std::size_t kWidth = 5;
    char digits[8];
    std::size_t n = 0;
    std::uint32_t magnitude =
        value < 0 ? static_cast<std::uint32_t>(-value) : static_cast<std::uint32_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0) digits[n++] = '-';
    for (std::size_t i = n; i < kWidth; ++i) *at++ = ' ';
    while (n > 0) *at++ = digits[--n];
    return at;
}

char* PutFlags(char* at, std::uint8_t flags) {
    for (int i = 0; i < 8; ++i) at[i] = (flags & (1u << i)) ? 'X' : '-';
    return at + 8;
}

std::uint8_t FlagByte(const UserRecord& user, char letter) {
    return (letter >= 'A' && letter <= 'D') ? user.Flags[letter - 'A'] : 0;
}

char* PutColumn(char* at, const ReportLayout::Column& c, const UserRecord& user) {
    const ItemField& field = *c.field;
    switch (c.kind) {
        case ColumnKind::Date: at = Put(at, field.text(user)); break;
        case ColumnKind::Switch:
            return Put(at, (field.switchByte(user) & field.mask) ? " ON  " : "OFF  ");
        case ColumnKind::Number: {
            const std::uint16_t v = field.number(user);
            at = PutNumber(at,
                           field.test == ItemTest::CompareInt ? static_cast<std::int16_t>(v) : v);
            break;
        }
        case ColumnKind::Text: return PutPadded(at, field.text(user), c.width);
        case ColumnKind::Flag: at = PutFlags(at, FlagByte(user, c.flagSet)); break;
        case ColumnKind::None: return at;
    }
    *at = ' ';
    return at + 1;
}

}  // namespace

std::string ColumnHeading(const CriteriaItem& item) {
    const ReportColumn* c = FindColumn(item.Code);
    if (!c) return "";
    std::string heading = c->heading;
    if (c->kind == ColumnKind::Flag) heading[heading.find('?')] = At(item.Value, 0);
    return heading;
}

ReportLayout LayOutColumns(const CriteriaList& columns) {
    ReportLayout layout;
    for (int i = 0; i < columns.Count && i < MaxCriteriaItems; ++i) {
        const CriteriaItem& item = columns.Items[i];
        const ReportColumn* c = FindColumn(item.Code);
        const ItemField* field = FindItem(item.Code);
        // A code with no column or no field writes nothing.
        if (!c || !field || c->kind == ColumnKind::None) continue;
        layout.columns[layout.count++] = {c->kind, field, ColumnWidth(*c), At(item.Value, 0)};
    }
    return layout;
}

std::size_t PutReportLine(const ReportLayout& layout, const UserRecord& user, char* out) {
    char* at = PutName(out, user);
    for (int i = 0; i < layout.count; ++i) at = PutColumn(at, layout.columns[i], user);
    at = Put(at, "\r\n");
    return static_cast<std::size_t>(at - out);
}

std::string ReportLineText(const CriteriaList& columns, const UserRecord& user) {
    char line[kMostReportLine];
    return std::string(line, PutReportLine(LayOutColumns(columns), user, line));
}
