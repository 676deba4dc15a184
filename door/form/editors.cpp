// The field editors. Each works in the slot of its field on both screens:
// the old value stays under the cursor and is typed over, never cleared, so
// a small change costs a few keys. Every editor ends by redrawing its slot in
// ValueColour, which is what the rest of the form shows.
#include "door/form/editors.h"

#include <algorithm>

#include "door/console/convert.h"
#include "door/console/remote.h"
#include "door/form/slot_text.h"
#include "door/state/door_state.h"

namespace {

constexpr int kWordWidth = 5;
constexpr int kByteWidth = 3;

constexpr int kPasswordColumn = 13, kPasswordRow = 7, kPasswordWidth = 15;
constexpr int kSecurityColumn = 61, kSecurityRow = 9;

// Edits a number's text until it is a number or empty (or the carrier is
// gone) and gives the low 16 bits of the last conversion, 0 when refused.
// The text is shown in TextColour while it is being typed.
std::uint16_t EditNumberText(std::string text, int column, int row, int width,
                             const CharSet& allowed) {
    for (;;) {
        // A refused text is edited again over the whole width, so what is
        // typed after its last character is kept, not silently dropped.
        text = PaddedTo(text, static_cast<std::size_t>(width));
        WriteAt(column, row, Door.TextColour + text);
        PlaceCursor(column, row);
        InputText(text, false, static_cast<std::uint8_t>(width), allowed);
        TrimTrailingBlanks(text);
        bool refused = false;
        std::uint16_t value = TextToInt(text, &refused);
        if (!refused) return value;
        if (Door.InputCarrierLost || text.empty()) return 0;
    }
}

void RedrawValue(int column, int row, const std::string& text) {
    WriteFieldAt(column, row, Door.ValueColour, text);
}

}  // namespace

bool EditTextField(std::string& text, int column, int row, int width, const CharSet& allowed) {
    text = PaddedTo(text, static_cast<std::size_t>(width));
    const std::string before = text;
    PlaceCursor(column, row);
    InputText(text, false, static_cast<std::uint8_t>(width), allowed);
    const bool changed = text != before;
    TrimTrailingBlanks(text);
    RedrawValue(column, row, PaddedTo(text, static_cast<std::size_t>(width)));
    return changed;
}

void EditWordField(std::uint16_t& value, int column, int row) {
    value = EditNumberText(std::to_string(value), column, row, kWordWidth, kUnsignedChars);
    RedrawValue(column, row, WordToText(value, kWordWidth));
}

// Five places, so that five typed characters end the edit as in every other
// number field. Only a value of five digits with its sign gets a sixth: in
// five, Enter alone would store a different number than the field held.
void EditIntField(std::int16_t& value, int column, int row) {
    const std::string text = std::to_string(value);
    const int width = std::max(kWordWidth, static_cast<int>(text.size()));
    value = static_cast<std::int16_t>(EditNumberText(text, column, row, width, kSignedChars));
    RedrawValue(column, row, IntToText(value, kWordWidth));
}

void EditByteField(std::uint8_t& value, int column, int row) {
    value = static_cast<std::uint8_t>(
        EditNumberText(std::to_string(value), column, row, kByteWidth, kUnsignedChars) & 0xFF);
    RedrawValue(column, row, ByteToText(value, kByteWidth));
}

// No blank can be typed here; the caller can never give a user more than his
// own level.
void EditSecurity() {
    std::uint16_t value = EditNumberText(std::to_string(Door.CurrentUser.Security.Get()),
                                         kSecurityColumn, kSecurityRow, kWordWidth, kSecurityChars);
    value = std::min(value, Door.CallerSecurity);
    Door.CurrentUser.Security.Set(value);
    RedrawValue(kSecurityColumn, kSecurityRow, WordToText(value, kWordWidth));
}

// The password is edited over its full 15 places, so it can grow in either
// mode. In private mode the typist never sees it: the edit runs on a text of
// marks that no key can type, and only the places that were typed over (or
// blanked by Backspace) replace the password's characters. Enter alone
// leaves the password exactly as it was, a trailing blank included; any
// other edit stores blanks behind the new length.
void EditPassword() {
    constexpr char kUntouched = '\x01';
    ShortString<15>& field = Door.CurrentUser.Password;
    const std::string old = field.Str();
    const bool hidden = Door.PrivateMode;

    std::string shown = hidden ? std::string(old.size(), '*') : old;
    WriteFieldAt(kPasswordColumn, kPasswordRow, "", PaddedTo(shown, kPasswordWidth));

    std::string edit =
        hidden ? std::string(kPasswordWidth, kUntouched) : PaddedTo(old, kPasswordWidth);
    const std::string before = edit;
    PlaceCursor(kPasswordColumn, kPasswordRow);
    InputText(edit, hidden, kPasswordWidth, kTextChars);

    if (edit != before) {
        std::string result = edit;
        if (hidden) {
            result = PaddedTo(old, kPasswordWidth);
            for (std::size_t i = 0; i < edit.size(); ++i)
                if (edit[i] != kUntouched) result[i] = edit[i];
        }
        TrimTrailingBlanks(result);
        field.AssignPadded(result);
    }

    std::string slot = hidden ? std::string(7, '\xFE') + std::string(13, ' ')
                              : PaddedTo(field.View(), kPasswordWidth);
    RedrawValue(kPasswordColumn, kPasswordRow, slot);
}
