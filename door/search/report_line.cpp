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

// The bytes a text is masked over, in whole words of eight: the name's,
// and every other text column's (kReportTextSpan, report_line.h).
constexpr std::size_t kNameSpan = 40;
static_assert(kNameSpan >= kNameWidth && kReportTextSpan >= kWidestText && kNameSpan % 8 == 0 &&
              kReportTextSpan % 8 == 0 && kNameSpan >= kReportTextSpan);

// kNameSpan bytes of 0xFF, then as many zeros: the bytes from kNameSpan -
// n on keep the first n characters of a text and blank the rest.
constexpr auto kKeepMasks = [] {
    std::array<unsigned char, 2 * kNameSpan> bytes{};
    for (std::size_t i = 0; i < kNameSpan; ++i) bytes[i] = 0xFF;
    return bytes;
}();

std::uint64_t Word(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// A text field padded to its column, on every line: span bytes from the
// field's first character on are masked to blanks past its length, eight
// at a time, with no branch and no call, where a copy of the length and a
// fill of the rest cost more than the line's other columns together. The
// bytes past the field are the record's own (kTextFieldSpan), and
// always blanked; those past the width are put over by the next column or
// lie past the line's end, in the room the line is put together in.
template <std::size_t span>
char* PutMasked(char* at, const UserRecord& user, std::size_t field, std::size_t room,
                std::size_t width) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020;
    const auto* chars = reinterpret_cast<const unsigned char*>(&user) + field + 1;
    const std::size_t size = chars[-1] < room ? chars[-1] : room;
    const unsigned char* keep = kKeepMasks.data() + kNameSpan - size;
    for (std::size_t i = 0; i < span; i += 8) {
        const std::uint64_t k = Word(keep + i);
        const std::uint64_t padded = (Word(chars + i) & k) | (kBlanks & ~k);
        std::memcpy(at + i, &padded, sizeof padded);
    }
    return at + width;
}

// The name's span stays inside the record (a text column's is
// kTextFieldSpan, which items.cpp checks for every text field).
static_assert(offsetof(UserRecord, Name) + 1 + kNameSpan <= sizeof(UserRecord) &&
              sizeof(UserRecord::Name) - 1 < kNameWidth);

char* PutName(char* at, const UserRecord& user) {
    return PutMasked<kNameSpan>(at, user, offsetof(UserRecord, Name), sizeof(UserRecord::Name) - 1,
                                kNameWidth);
}

char* Put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// "00" to "99", for the digits of a number two at a time.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// As WordToText and IntToText give it: right-aligned in five, a wider
// value (-32768) whole, and it shifts the rest of its line. Every column's
// value is a 16-bit number, five digits at most; they are written from the
// right end, two at a time, over eight blanks (the line's room holds them,
// and the next column or the line end puts over those past the number).
char* PutNumber(char* at, std::int32_t value) {
    constexpr std::size_t kWidth = 5;
    std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    const std::size_t digits = magnitude >= 10000  ? 5
                               : magnitude >= 1000 ? 4
                               : magnitude >= 100  ? 3
                               : magnitude >= 10   ? 2
                                                   : 1;
    char* end = at + std::max(kWidth, digits + (value < 0 ? 1 : 0));
    std::memcpy(at, "        ", 8);
    char* p = end;
    for (; magnitude >= 100; magnitude /= 100) {
        p -= 2;
        std::memcpy(p, kDigitPairs.data() + 2 * (magnitude % 100), 2);
    }
    if (magnitude >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs.data() + 2 * magnitude, 2);
    } else {
        *--p = static_cast<char>('0' + magnitude);
    }
    if (value < 0) *--p = '-';
    return end;
}

char* PutFlags(char* at, std::uint8_t flags) {
    for (int i = 0; i < 8; ++i) at[i] = (flags & (1u << i)) ? 'X' : '-';
    return at + 8;
}

std::uint8_t FlagByte(const UserRecord& user, char letter) {
    return (letter >= 'A' && letter <= 'D') ? user.Flags[letter - 'A'] : 0;
}

// The date as stored (8 characters at most), copied whole and cut to its
// length: the next column puts its bytes over the rest.
char* PutDate(char* at, const UserRecord& user, std::size_t field, std::size_t room) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&user) + field;
    static_assert(offsetof(UserRecord, LastDate) + sizeof(UserRecord::LastDate) <=
                  sizeof(UserRecord));
    std::memcpy(at, bytes + 1, sizeof(UserRecord::LastDate) - 1);
    return at + (bytes[0] < room ? bytes[0] : room);
}

char* PutColumn(char* at, const ReportLayout::Column& c, const UserRecord& user) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&user) + c.at;
    switch (c.kind) {
        case ColumnKind::Date: at = PutDate(at, user, c.at, c.room); break;
        case ColumnKind::Switch: return Put(at, (bytes[0] & c.mask) ? " ON  " : "OFF  ");
        case ColumnKind::Number: {
            // The byte after a one-byte number is the record's own.
            const auto v = static_cast<std::uint16_t>(bytes[0] | ((bytes[1] << 8) & c.highByte));
            at = PutNumber(at, c.isSigned ? static_cast<std::int16_t>(v) : v);
            break;
        }
        case ColumnKind::Text: return PutMasked<kReportTextSpan>(at, user, c.at, c.room, c.width);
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
        layout.columns[layout.count++] = {
            .kind = c->kind,
            .at = field->at,
            .room = field->size,
            .mask = field->mask,
            .highByte = static_cast<std::uint16_t>(field->size == 2 ? 0xFF00 : 0),
            .isSigned = field->test == ItemTest::CompareInt,
            .width = ColumnWidth(*c),
            .flagSet = At(item.Value, 0),
        };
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
