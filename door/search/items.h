// The item codes of the search and the report: for each code the field of
// the user record it designates, its kind and the test that applies to it.
// Entry, matching and the report all look a code up here, so a field is
// named in one place only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/record/user_record.h"

enum class ItemKind : std::uint8_t { Number, Text, Flag, Date, Switch };

enum class ItemTest : std::uint8_t {
    CompareWord,  // unsigned 16-bit field
    CompareInt,   // signed 16-bit field
    TextMatches,
    TestFlagSet,
    TestSwitch,
    DateTest,
};

struct ItemField {
    char code;
    ItemKind kind;
    ItemTest test;
    // Where the field stands in the record, read in place by the
    // accessors below (a pass tests tens of thousands of records, and a
    // call through a pointer for each field of each record cost more than
    // the test itself). Numbers: 16 bits, low byte first, or one byte when
    // size is 1 (CompareInt reads them signed). Texts and the date: the
    // length byte, then room for size characters. Switches: the byte that
    // holds the switch, and its bit. Flags: the four sets.
    std::uint8_t at;
    std::uint8_t size;
    std::uint8_t mask;
};

// Every text field is followed in the record by enough bytes that this
// many from its first character on are the record's own: the report reads
// a text in whole words over them (door/search/report_line.cpp).
inline constexpr std::size_t kTextFieldSpan = 32;

inline const unsigned char* FieldBytes(const ItemField& field, const UserRecord& user) {
    return reinterpret_cast<const unsigned char*>(&user) + field.at;
}

// The number as stored.
inline std::uint16_t FieldNumber(const ItemField& field, const UserRecord& user) {
    const unsigned char* b = FieldBytes(field, user);
    return field.size == 1 ? b[0] : static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

// The text as stored; a length byte above the room reads the whole field.
inline std::string_view FieldText(const ItemField& field, const UserRecord& user) {
    const unsigned char* b = FieldBytes(field, user);
    return {reinterpret_cast<const char*>(b + 1), b[0] < field.size ? b[0] : field.size};
}

// The byte that holds a switch.
inline std::uint8_t FieldByte(const ItemField& field, const UserRecord& user) {
    return *FieldBytes(field, user);
}

// The entries by code; nullptr where a code is no item code.
extern const std::array<const ItemField*, 256> kItemByCode;

// The entry of code, or nullptr when code is no item code. Looked up for
// every item and every record of a pass, so it is an index, built with the
// table when the program is compiled.
inline const ItemField* FindItem(char code) {
    return kItemByCode[static_cast<unsigned char>(code)];
}
