// The nine user switches, flipped by one key each with no prompt, and the
// four flag sets, typed over in their slots after the key F and a set letter.
#include "door/form/switches.h"

#include <string>

#include "door/console/convert.h"
#include "door/console/input.h"
#include "door/console/remote.h"
#include "door/state/door_state.h"

namespace {

constexpr int kSwitchColumn = 24, kFirstSwitchRow = 12;
constexpr int kHotKeyIndex = 8;
constexpr int kFlagColumn = 58;

int BitNumber(std::uint8_t bit) {
    int n = 0;
    while (bit > 1) {
        bit = static_cast<std::uint8_t>(bit >> 1);
        ++n;
    }
    return n;
}

}  // namespace

void ShowSwitch(std::uint8_t value, std::uint8_t bit, int index) {
    WriteAt(kSwitchColumn, kFirstSwitchRow + index,
            Door.ValueColour + ((value & bit) == bit ? " ON" : "OFF"));
}

void ToggleSwitch(std::uint8_t bit) {
    std::uint8_t& a = Door.CurrentUser.Attribute;
    a = static_cast<std::uint8_t>(a ^ bit);
    ShowSwitch(a, bit, BitNumber(bit));
}

// Bit 0 is the only bit of Attribute2 with a slot on the form; the others
// are the BBS's and are carried through.
void ToggleSwitch2(std::uint8_t bit) {
    std::uint8_t& a = Door.CurrentUser.Attribute2;
    a = static_cast<std::uint8_t>(a ^ bit);
    if (bit == kHotKeyMode) ShowSwitch(a, bit, kHotKeyIndex);
}

// The prompt waits until a set letter comes; nothing else leads out of it.
void EditFlags() {
    WriteBoth(Door.TextColour + ". A,B,C,D ?");
    for (;;) {
        PlaceCursor(50, 20);
        std::uint8_t key = GetCommandKey(false);
        if (key >= 'A' && key <= 'D') {
            EditFlagSet(key - 'A' + 1);
            return;
        }
    }
}

void EditFlagSet(int n) {
    std::uint8_t& flags = Door.CurrentUser.Flags[n - 1];
    std::string text = FlagByteToText(flags);
    PlaceCursor(kFlagColumn, 4 + n);
    InputText(text, false, 8, kFlagChars);
    flags = FlagTextToByte(text);
    WriteAt(kFlagColumn, 4 + n, Door.ValueColour + FlagByteToText(flags));
}
