// The fields of a user record as the write-back merges them: one row per
// field of the record layout, each switch of Attribute a field of its own
// bit, HotKeyMode the one bit of Attribute2 the door interprets. Reserved1,
// Reserved2 and the other bits of Attribute2 are no field: the door never
// writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "door/record/user_record.h"

enum class FieldKind { Text, Password, Word, Int, Byte, Switch, FlagSet };

struct UserField {
    const char* name;
    std::size_t offset;
    std::size_t size;
    std::uint8_t mask;  // a one-byte field of bits: which; 0 for whole bytes
    FieldKind kind;
};

std::span<const UserField> UserFields();

// Whether the field's value differs: a text's length (one above its room
// read as the room) and its characters within that length, never the bytes
// past it; a number's bytes; a switch's bit.
bool FieldDiffers(const UserField& field, const UserRecord& a, const UserRecord& b);
// Whether any field of the table differs in value.
bool AnyFieldDiffers(const UserRecord& a, const UserRecord& b);
// Puts from's value of the field into to; the other bits of a shared byte stay.
void CopyField(const UserField& field, UserRecord& to, const UserRecord& from);
// The value as a sysop reads it: the text, the number, ON/OFF, X and -.
std::string FieldValueText(const UserField& field, const UserRecord& record);
