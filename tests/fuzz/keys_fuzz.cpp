// The stream of keys from the caller (or the console) into GetCommandKey
// and InputText, over the fake terminal and line: escape sequences cut
// anywhere, "[" as the last byte, control bytes, bytes above 127. The
// caller hangs up when his keys run out. What must hold:
//   - GetCommandKey never gives a blank or a small letter; it echoes the
//     key as typed to the caller and upper-cased to the console, where a
//     control byte shows as a blank; a special key echoes nothing and gives
//     "<", ">", Home, End or 0;
//   - InputText never changes the text's length, and a place it changes
//     holds an allowed character or a Backspace's blank; with mask set
//     nothing but "*", Backspace's blanks and cursor moves reaches either
//     side; the console never gets a control byte but Backspace;
//   - the only end of the program is the lost carrier ("[" waiting for its
//     second byte included), and only once the keys have run out.
// Input: an operation byte (bit 0 local keys instead of the caller's,
// bit 1 LocalMode, bits 2-4 the allowed set, bit 5 mask, bit 6
// GetCommandKey instead of InputText, bit 7 its prompt clearing), the
// maximum, the length of the starting text, its bytes, then the keys.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "door/console/input.h"
#include "door/console/remote.h"
#include "platform/process.h"
#include "tests/fuzz/fuzz_door.h"
#include "tests/fuzz/fuzz_exit.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "keys_fuzz: %s\n", what);
    std::abort();
}

std::uint8_t Upper(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

bool IsControl(unsigned char c) { return c < 32 || c == 127; }

// The console's bytes of an InputText run: Backspace moves, and printable
// or code page 437 characters.
void CheckConsole(const std::string& out) {
    for (unsigned char c : out)
        if (IsControl(c) && c != '\b') Fail("a control byte reached the console");
}

void RunCommandKeys(bool clearPrompt) {
    while (Fake::KeysLeft() > 0) {
        Fake::ClearOutput();
        std::uint8_t key = GetCommandKey(clearPrompt);
        if (key == ' ' || (key >= 'a' && key <= 'z')) Fail("a blank or a small letter");
        std::string local = Fake::LocalOutput(), line = Fake::LineOutput();
        if (clearPrompt) {
            // The blanked answer area comes first on both sides.
            const std::size_t localPrompt = 2 * 8 + Door.TextColour.size() + 42;
            if (local.size() < localPrompt) Fail("no prompt clearing on the console");
            local = local.substr(localPrompt);
            if (!Door.LocalMode) {
                if (line.size() < localPrompt) Fail("no prompt clearing on the line");
                line = line.substr(localPrompt);
            }
        }
        if (!Door.LocalMode && !line.empty() && line.size() != 1) Fail("an echo of more than a key");
        if (local.empty()) {
            if (!line.empty()) Fail("an echo to one side only");
            if (key != '<' && key != '>' && key != kKeyHome && key != kKeyEnd && key != 0)
                Fail("a special key gave an ordinary key");
            continue;
        }
        if (local.size() != 1) Fail("a local echo of more than a key");
        const unsigned char shown = static_cast<unsigned char>(local[0]);
        if (!Door.LocalMode) {
            if (line.empty()) Fail("an echo to one side only");
            const std::uint8_t typed = static_cast<std::uint8_t>(line[0]);
            if (key != Upper(typed)) Fail("the key given is not the key typed");
        }
        if (shown != (IsControl(key) ? ' ' : key)) Fail("the console's echo is not the key");
    }
}

void RunInputText(std::string text, bool mask, std::uint8_t maximum, const CharSet& allowed) {
    const std::string start = text;
    while (Fake::KeysLeft() > 0) {
        Fake::ClearOutput();
        InputText(text, mask, maximum, allowed);
        if (text.size() != start.size()) Fail("the text changed its length");
        for (std::size_t i = 0; i < text.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (text[i] != start[i] && c != ' ' && (!allowed.test(c) || c == 8 || c == 13))
                Fail("a place holds a character not allowed");
        }
        CheckConsole(Fake::LocalOutput());
        if (mask) {
            std::string line = Fake::LineOutput();
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (line.compare(i, 4, "\x1b[1D") == 0) {
                    i += 3;
                    continue;
                }
                if (line[i] != '*' && line[i] != '\b' && line[i] != ' ') Fail("a masked text echoed");
            }
            for (char c : Fake::LocalOutput())
                if (c != '*' && c != '\b' && c != ' ') Fail("a masked text shown");
        }
        if (Door.InputCarrierLost && Fake::KeysLeft() > 0) Fail("carrier lost with keys left");
        if (Door.InputCarrierLost) return;
    }
}

const CharSet* const kSets[] = {&kTextChars, &kUnsignedChars, &kSignedChars,
                                &kDateChars, &kFlagChars,     &kSecurityChars};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::uint8_t op = data[0];
    const std::uint8_t maximum = data[1];
    std::size_t textLength = data[2];
    if (textLength > size - 3) textLength = size - 3;
    std::string text(reinterpret_cast<const char*>(data + 3), textLength);
    std::string keys(reinterpret_cast<const char*>(data + 3 + textLength), size - 3 - textLength);

    const bool localKeys = (op & 1) != 0;
    FuzzDoor::Reset((op & 2) != 0);
    // At the console there is no carrier to lose when the keys run out:
    // two Enters end the last wait (one may be taken as a special key's
    // second code).
    if (Door.LocalMode && !localKeys) return 0;
    if (Door.LocalMode) keys += "\r\r";
    if (localKeys)
        Fake::TypeLocal(keys);
    else
        Fake::TypeLine(keys);

    const bool ended = FuzzExit::Ends([&] {
        if (op & 0x40)
            RunCommandKeys((op & 0x80) != 0);
        else
            RunInputText(text, (op & 0x20) != 0, maximum, *kSets[((op >> 2) & 7) % 6]);
    });
    if (ended) {
        if (Platform::LastReport() != "Carrier lost") Fail("an end other than the lost carrier");
        if (Fake::KeysLeft() > 0) Fail("an end with keys left");
    }
    return 0;
}
