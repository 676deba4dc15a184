// Turning the bytes a terminal sends for its keys into the PC keyboard's
// codes: an ordinary key is its character code, a special key is 0 followed
// by its scan code. Pure: bytes and the time they arrived go in, key codes
// come out, so every sequence can be tried without a terminal. Every byte
// stream is read by the grammar terminals follow (CSI, SS3, and the strings
// OSC, DCS, APC, PM and SOS), so whatever a terminal sends is whole keys;
// the table of known sequences is the decoder's user's: the console's and
// the caller's line's, over the same grammar.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

// Scan codes of the special keys the door and setup know.
inline constexpr std::uint8_t kScanUp = 0x48, kScanDown = 0x50, kScanLeft = 0x4B, kScanRight = 0x4D,
                              kScanHome = 0x47, kScanEnd = 0x4F, kScanIns = 0x52, kScanDel = 0x53;
// The second code of a complete sequence no table row names: a special key
// that no PC key gives, so nothing is bound to it.
inline constexpr std::uint8_t kScanNoMeaning = 0xFF;

// A lone ESC becomes the key 27 once this long has passed with nothing
// after it, and ESC with one introducer after it (ESC P, ESC O) the two keys
// a sysop typed; a sequence cut off for as long after that is one key that
// does nothing, a string cut off the keys typed. Long
// enough for a sequence whose bytes a slow line or a network carries apart,
// short enough that a lone ESC is still a key the moment it is pressed.
inline constexpr long long kKeyEscapeTimeoutMs = 250;

// One row of a table: the bytes a terminal sends, the key they stand for.
// The bytes are held in the row itself, not pointed to, so a table needs no
// relocation when the program is loaded.
struct KeySequence {
    char bytes[8];
    std::uint8_t scan;
};

struct KeyTable {
    const KeySequence* rows;
    std::size_t count;
    // DEL as Backspace and LF as Enter, as the PC keyboard gives them; off,
    // every ordinary byte is its own code.
    bool pcKeyboardBytes;
};

// The sequences the local console's terminals send.
extern const KeyTable kConsoleKeys;
// The sequences of a caller's terminal the door has a use for; his ordinary
// bytes are the keys as he typed them.
extern const KeyTable kCallerKeys;

// Longer than any key or answer a terminal sends: the rest of a sequence
// or string past this many bytes is read to its end and dropped, so a
// stream without an end holds no memory and never becomes keys.
inline constexpr std::size_t kKeySequenceBound = 128;

struct KeyDecoder {
    const KeyTable* table = &kConsoleKeys;
    std::string pending;       // the start of an escape sequence, up to the bound
    std::uint8_t reading = 0;  // where in a sequence the decoder stands; 0 between keys
    long long lastByteMs = 0;  // when its last byte arrived
};

// Nothing is held: no part of a sequence waits for more.
inline bool KeyDecoderBetweenKeys(const KeyDecoder& decoder) { return decoder.reading == 0; }

inline KeyDecoder KeyDecoderFor(const KeyTable& table) {
    KeyDecoder decoder;
    decoder.table = &table;
    return decoder;
}

// Decodes bytes that arrived at nowMs; the codes of the keys they complete
// are appended to keys (a special key as 0 and its scan code).
void KeyDecoderFeed(KeyDecoder& decoder, std::string_view bytes, long long nowMs,
                    std::string& keys);

// Bytes found waiting when the program looked at nowMs: they may have come
// at any moment since it last looked, so a pending sequence takes them
// however long ago its last byte came (a program held up elsewhere cannot
// cut a key in two); they count as arrived at nowMs.
void KeyDecoderFeedWaiting(KeyDecoder& decoder, std::string_view bytes, long long nowMs,
                           std::string& keys);

// Time has passed without bytes: a pending ESC or cut-off sequence that has
// waited kKeyEscapeTimeoutMs becomes keys.
void KeyDecoderTick(KeyDecoder& decoder, long long nowMs, std::string& keys);

// No more bytes will come: whatever is pending becomes keys at once.
void KeyDecoderFlush(KeyDecoder& decoder, std::string& keys);

// Milliseconds from nowMs until KeyDecoderTick has something to do; -1 when
// nothing is pending (between keys).
int KeyDecoderTimeoutMs(const KeyDecoder& decoder, long long nowMs);

}  // namespace Platform
