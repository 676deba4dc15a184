// One command key that edits the record on the form (a field editor, a
// switch, the flag sets), run on a record of any 158 bytes with any keys
// after it, over the fake terminal and line; the caller hangs up when his
// keys run out. What must hold:
//   - no byte of the record outside the edited field changes (a switch:
//     outside its bit; the flag sets: outside one of the four bytes);
//   - a text field's length byte ends at most at its capacity (unless the
//     field was left as it was), and each of its places that changed holds
//     a printable character;
//   - the security level never ends above the caller's own;
//   - in private mode the password goes to neither side: the caller gets
//     only squares, "*", blanks, Backspaces and the door's own sequences;
//   - the console gets nothing the model screen cannot place;
//   - the only end of the program is the lost carrier.
// Input: the key (an index into the table below), the caller's level (two
// bytes), a mode byte (bit 0 private), the record (its level cut to the
// caller's: the record on the form is always one he may see), then the
// keys.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/console/input.h"
#include "door/form/field_keys.h"
#include "door/form/switches.h"
#include "platform/process.h"
#include "tests/fuzz/fuzz_door.h"
#include "tests/fuzz/fuzz_exit.h"
#include "tests/fuzz/fuzz_screen.h"

namespace {

struct EditKey {
    char key;
    std::size_t offset, size;   // the bytes of the record it may change
    std::uint8_t bits;          // for a switch: the only bits it may change
    bool text;
};

constexpr std::uint8_t kAllBits = 0xFF;

const EditKey kKeys[] = {
    {'N', 0, 36, kAllBits, true},    {'L', 36, 26, kAllBits, true},
    {'P', 62, 16, kAllBits, true},   {'B', 78, 13, kAllBits, true},
    {'H', 91, 13, kAllBits, true},   {'Z', 148, 2, kAllBits, false},
    {'S', 132, 2, kAllBits, false},  {'U', 136, 2, kAllBits, false},
    {'D', 138, 2, kAllBits, false},  {'T', 144, 2, kAllBits, false},
    {'C', 124, 2, kAllBits, false},  {'A', 134, 2, kAllBits, false},
    {'I', 140, 2, kAllBits, false},  {'J', 142, 2, kAllBits, false},
    {'E', 146, 2, kAllBits, false},  {'O', 126, 2, kAllBits, false},
    {'V', 150, 1, kAllBits, false},  {'F', 120, 4, kAllBits, false},
    {'0', 119, 1, 1, false},         {'1', 119, 1, 2, false},
    {'2', 119, 1, 4, false},         {'3', 119, 1, 8, false},
    {'4', 119, 1, 16, false},        {'5', 119, 1, 32, false},
    {'6', 119, 1, 64, false},        {'7', 119, 1, 128, false},
    {'8', 151, 1, 1, false},
};

void Fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "edit_fuzz: %s %s\n", what, detail.c_str());
    std::abort();
}

void RunKey(char key) {
    if (key >= '0' && key <= '7')
        ToggleSwitch(static_cast<std::uint8_t>(1 << (key - '0')));
    else if (key == '8')
        ToggleSwitch2(1);
    else if (key == 'F')
        EditFlags();
    else
        EditUserField(static_cast<std::uint8_t>(key));
}

// The caller's bytes with the door's own sequences (ESC [ parameters
// final) taken out.
std::string WithoutSequences(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\x1b' || i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            out += bytes[i];
            continue;
        }
        std::size_t j = i + 2;
        while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) ++j;
        i = j;   // the final byte
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 + 158) return 0;
    const EditKey& edit = kKeys[data[0] % (sizeof kKeys / sizeof kKeys[0])];
    FuzzDoor::Reset(false, static_cast<std::uint16_t>(data[1] | (data[2] << 8)));
    Door.PrivateMode = (data[3] & 1) != 0;
    Door.CurrentUser = FuzzDoor::RecordFrom(data + 4, 158);
    // The record on the form is always one the caller may see.
    if (Door.CurrentUser.Security.Get() > Door.CallerSecurity)
        Door.CurrentUser.Security.Set(Door.CallerSecurity);
    const UserRecord before = Door.CurrentUser;
    Fake::TypeLine(std::string(reinterpret_cast<const char*>(data + 4 + 158), size - 4 - 158));

    const bool ended = FuzzExit::Ends([&] { RunKey(edit.key); });
    if (ended && Platform::LastReport() != "Carrier lost") Fail("an end other than the lost carrier");

    const auto* was = reinterpret_cast<const std::uint8_t*>(&before);
    const auto* now = reinterpret_cast<const std::uint8_t*>(&Door.CurrentUser);
    for (std::size_t i = 0; i < sizeof before; ++i) {
        const bool inField = i >= edit.offset && i < edit.offset + edit.size;
        const std::uint8_t changed = was[i] ^ now[i];
        if (!inField && changed) Fail("a byte outside the field changed at", std::to_string(i));
        if (inField && (changed & ~edit.bits)) Fail("another switch changed");
    }
    if (edit.key == 'F') {
        int changedSets = 0;
        for (int set = 0; set < 4; ++set) changedSets += before.Flags[set] != Door.CurrentUser.Flags[set];
        if (changedSets > 1) Fail("more than one flag set changed");
    }
    if (edit.text) {
        const std::uint8_t capacity = static_cast<std::uint8_t>(edit.size - 1);
        const std::uint8_t length = now[edit.offset];
        // The password editor leaves a field it did not change alone, a
        // damaged length and all.
        const bool untouched = std::memcmp(was + edit.offset, now + edit.offset, edit.size) == 0;
        if (length > capacity && !untouched) Fail("a length above the capacity");
        for (std::size_t i = 1; i <= length && i <= capacity; ++i) {
            const std::uint8_t c = now[edit.offset + i];
            if (c != was[edit.offset + i] && (c < 32 || c > 126)) Fail("an unprintable character typed");
        }
    }
    if (edit.key == 'S' && Door.CurrentUser.Security.Get() > Door.CallerSecurity)
        Fail("a security level above the caller's");
    if (edit.key == 'P' && Door.PrivateMode) {
        for (unsigned char c : WithoutSequences(Fake::LineOutput()))
            if (c != '*' && c != ' ' && c != '\b' && c != 0xFE) Fail("the hidden password was sent");
    }
    FuzzScreen::Screen console;
    console.cursorFinal = 'H';
    FuzzScreen::Feed(console, Fake::LocalOutput());
    if (!console.fault.empty()) Fail("console:", console.fault);
    return 0;
}
