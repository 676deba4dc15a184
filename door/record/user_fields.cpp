// The merge's view of the record layout, as one table.
#include "door/record/user_fields.h"

#include <cstring>

namespace {

// Offsets and sizes are written out, so they must be kept equal to the layout asserted in
// user_record.h. Name takes 36 bytes, one for the length and 35 for characters, which is why
// Location begins at 36. A row with a mask must have size 1.
const UserField kFields[] = {
    // Texts: the length byte and the room for the characters. Only the
    // length and the characters within it are the value (below); a change
    // is written over the whole room.
    {"Name", 0, 36, 0, FieldKind::Text},
    {"Location", 36, 26, 0, FieldKind::Text},
    {"Password", 62, 16, 0, FieldKind::Password},
    {"BusinessPhone", 78, 13, 0, FieldKind::Text},
    {"HomePhone", 91, 13, 0, FieldKind::Text},
    {"LastTime", 104, 6, 0, FieldKind::Text},
    {"LastDate", 110, 9, 0, FieldKind::Text},

    // The switches of Attribute, bit by bit.
    {"Deleted", 119, 1, kDeleted, FieldKind::Switch},
    {"ClearScreen", 119, 1, kClearScreen, FieldKind::Switch},
    {"ContinuePrompt", 119, 1, kContinuePrompt, FieldKind::Switch},
    {"AnsiCapable", 119, 1, kAnsiCapable, FieldKind::Switch},
    {"NoKill", 119, 1, kNoKill, FieldKind::Switch},
    {"IgnoreDownload", 119, 1, kIgnoreDownload, FieldKind::Switch},
    {"FullScreenEditor", 119, 1, kFullScreenEditor, FieldKind::Switch},
    {"QuietMode", 119, 1, kQuietMode, FieldKind::Switch},

    // Flag sets A to D.
    {"FlagsA", 120, 1, 0, FieldKind::FlagSet},
    {"FlagsB", 121, 1, 0, FieldKind::FlagSet},
    {"FlagsC", 122, 1, 0, FieldKind::FlagSet},
    {"FlagsD", 123, 1, 0, FieldKind::FlagSet},

    // Numbers.
    {"Credit", 124, 2, 0, FieldKind::Word},
    {"Pending", 126, 2, 0, FieldKind::Word},
    {"Security", 132, 2, 0, FieldKind::Word},
    {"TimesCalled", 134, 2, 0, FieldKind::Word},
    {"Uploads", 136, 2, 0, FieldKind::Word},
    {"Downloads", 138, 2, 0, FieldKind::Word},
    {"UploadsK", 140, 2, 0, FieldKind::Word},
    {"DownloadsK", 142, 2, 0, FieldKind::Word},
    {"TodayK", 144, 2, 0, FieldKind::Int},
    {"Elapsed", 146, 2, 0, FieldKind::Int},
    {"ScreenLength", 148, 2, 0, FieldKind::Word},
    {"LastPwdChange", 150, 1, 0, FieldKind::Byte},
    {"HotKeyMode", 151, 1, kHotKeyMode, FieldKind::Switch},
};

// Le16 and the texts have no padding between them, so a table offset is also an index into these
// bytes.
const std::uint8_t* BytesOf(const UserRecord& r) {
    return reinterpret_cast<const std::uint8_t*>(&r);
}
std::uint8_t* BytesOf(UserRecord& r) { return reinterpret_cast<std::uint8_t*>(&r); }

// The low byte comes first whatever the host's byte order: 0x2C, 0x01 gives 300.
std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// A length byte above the room reads as the room, as the form shows it.
std::size_t TextLength(const UserField& field, const std::uint8_t* p) {
    return p[0] < field.size ? p[0] : field.size - 1;
}

// The bytes past a text's length are no part of its value: an editor pads
// with blanks what the BBS left as NULs, and that is no change of the text.
bool TextDiffers(const UserField& field, const std::uint8_t* a, const std::uint8_t* b) {
    const std::size_t length = TextLength(field, a);
    return length != TextLength(field, b) || std::memcmp(a + 1, b + 1, length) != 0;
}

}  // namespace

std::span<const UserField> UserFields() { return kFields; }

bool FieldDiffers(const UserField& field, const UserRecord& a, const UserRecord& b) {
    const std::uint8_t* pa = BytesOf(a) + field.offset;
    const std::uint8_t* pb = BytesOf(b) + field.offset;
    if (field.mask) return ((*pa ^ *pb) & field.mask) != 0;
    if (field.kind == FieldKind::Text || field.kind == FieldKind::Password)
        return TextDiffers(field, pa, pb);
    return std::memcmp(pa, pb, field.size) != 0;
}

bool AnyFieldDiffers(const UserRecord& a, const UserRecord& b) {
    for (const UserField& f : kFields)
        if (FieldDiffers(f, a, b)) return true;
    return false;
}

// After the copy FieldDiffers answers false for this field, because both work on the same bits or
// bytes.
void CopyField(const UserField& field, UserRecord& to, const UserRecord& from) {
    std::uint8_t* pt = BytesOf(to) + field.offset;
    const std::uint8_t* pf = BytesOf(from) + field.offset;
    // With 0x81 in to, 0x02 in from and mask 2 the result is 0x83: bit 1 is taken over, the others
    // stay.
    if (field.mask) {
        *pt = static_cast<std::uint8_t>((*pt & ~field.mask) | (*pf & field.mask));
        return;
    }
    std::memcpy(pt, pf, field.size);
}

std::string FieldValueText(const UserField& field, const UserRecord& record) {
    const std::uint8_t* p = BytesOf(record) + field.offset;
    switch (field.kind) {
        case FieldKind::Text:
        case FieldKind::Password: {
            return std::string(reinterpret_cast<const char*>(p + 1), TextLength(field, p));
        }
        case FieldKind::Word: return std::to_string(Word(p));
        case FieldKind::Int: return std::to_string(static_cast<std::int16_t>(Word(p)));
        case FieldKind::Byte: return std::to_string(p[0]);
        case FieldKind::Switch: return (p[0] & field.mask) ? "ON" : "OFF";
        case FieldKind::FlagSet: {
            std::string text;
            for (int bit = 0; bit < 8; ++bit) text += (p[0] >> bit) & 1 ? 'X' : '-';
            return text;
        }
    }
    return {};
}
