// The item codes of the search and the report: for each code the field of
// the user record it designates, its kind and the test that applies to it.
// Entry, matching and the report all look a code up here, so a field is
// named in one place only.
#pragma once

#include <array>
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
    // Numbers: the field's 16 bits as stored (CompareInt reads them signed).
    std::uint16_t (*number)(const UserRecord&);
    // Texts and the date: the field's text as stored.
    std::string_view (*text)(const UserRecord&);
    // Switches: the byte that holds the switch, and its bit.
    std::uint8_t (*switchByte)(const UserRecord&);
    std::uint8_t mask;
};

// The entries by code; nullptr where a code is no item code.
extern const std::array<const ItemField*, 256> kItemByCode;

// The entry of code, or nullptr when code is no item code. Looked up for
// every item and every record of a pass, so it is an index, built with the
// table when the program is compiled.
inline const ItemField* FindItem(char code) {
    return kItemByCode[static_cast<unsigned char>(code)];
}
