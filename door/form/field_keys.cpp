// The editing keys of the command loop as one table: the key, the field of
// CurrentUser it edits (by its place in the record), the editor, and the
// field's slot on the form.
#include "door/form/field_keys.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "door/console/input.h"
#include "door/form/editors.h"
#include "door/state/door_state.h"

namespace {

enum class Editor : std::uint8_t { Text, Password, Word, Int, Byte, Security };

struct FieldKey {
    std::uint8_t key;
    Editor editor;
    std::size_t offset;  // of the field in UserRecord
    int column, row;
    int width;  // text fields: the field's capacity
};

const FieldKey kFieldKeys[] = {
    // Texts.
    {'N', Editor::Text, offsetof(UserRecord, Name), 9, 5, 35},
    {'L', Editor::Text, offsetof(UserRecord, Location), 13, 6, 25},
    {'P', Editor::Password, offsetof(UserRecord, Password), 13, 7, 15},
    {'B', Editor::Text, offsetof(UserRecord, BusinessPhone), 18, 8, 12},
    {'H', Editor::Text, offsetof(UserRecord, HomePhone), 18, 9, 12},
    // Numbers.
    {'Z', Editor::Word, offsetof(UserRecord, ScreenLength), 20, 10, 5},
    {'S', Editor::Security, offsetof(UserRecord, Security), 61, 9, 5},
    {'U', Editor::Word, offsetof(UserRecord, Uploads), 44, 12, 5},
    {'D', Editor::Word, offsetof(UserRecord, Downloads), 44, 13, 5},
    {'T', Editor::Int, offsetof(UserRecord, TodayK), 44, 14, 5},
    {'C', Editor::Word, offsetof(UserRecord, Credit), 44, 15, 5},
    {'A', Editor::Word, offsetof(UserRecord, TimesCalled), 44, 16, 5},
    {'I', Editor::Word, offsetof(UserRecord, UploadsK), 73, 12, 5},
    {'J', Editor::Word, offsetof(UserRecord, DownloadsK), 73, 13, 5},
    {'E', Editor::Int, offsetof(UserRecord, Elapsed), 73, 14, 5},
    {'O', Editor::Word, offsetof(UserRecord, Pending), 73, 15, 5},
    {'V', Editor::Byte, offsetof(UserRecord, LastPwdChange), 75, 16, 3},
};

std::uint8_t* FieldBytes(const FieldKey& f) {
    return reinterpret_cast<std::uint8_t*>(&Door.CurrentUser) + f.offset;
}

// A text field is its length byte and then its characters; a damaged length
// above the capacity reads as the capacity. A field no key changed keeps its
// bytes: its length (a trailing blank within it, a damaged one) and what
// lies past it, the BBS's NULs among them.
void EditText(const FieldKey& f) {
    std::uint8_t* bytes = FieldBytes(f);
    std::size_t length = bytes[0] > f.width ? static_cast<std::size_t>(f.width) : bytes[0];
    std::string text(reinterpret_cast<const char*>(bytes + 1), length);
    if (!EditTextField(text, f.column, f.row, f.width, kTextChars)) return;
    // The edit padded the text to the width before it was typed over, so
    // behind the new length the field holds blanks, never the old text.
    std::memset(bytes + 1, ' ', static_cast<std::size_t>(f.width));
    std::memcpy(bytes + 1, text.data(), text.size());
    bytes[0] = static_cast<std::uint8_t>(text.size());
}

void EditNumber(const FieldKey& f) {
    Le16& field = *reinterpret_cast<Le16*>(FieldBytes(f));
    if (f.editor == Editor::Int) {
        std::int16_t value = field.GetSigned();
        EditIntField(value, f.column, f.row);
        field.Set(static_cast<std::uint16_t>(value));
    } else {
        std::uint16_t value = field.Get();
        EditWordField(value, f.column, f.row);
        field.Set(value);
    }
}

}  // namespace

void EditUserField(std::uint8_t key) {
    for (const FieldKey& f : kFieldKeys) {
        if (f.key != key) continue;
        switch (f.editor) {
            case Editor::Text: EditText(f); break;
            case Editor::Password: EditPassword(); break;
            case Editor::Word:
            case Editor::Int: EditNumber(f); break;
            case Editor::Byte: EditByteField(*FieldBytes(f), f.column, f.row); break;
            case Editor::Security: EditSecurity(); break;
        }
        return;
    }
}
