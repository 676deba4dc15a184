// The console's key decoder on whatever a terminal (or someone typing at
// it) may send, in pieces of any size and at any pace. What must hold:
//   - the keys are well formed: every 0 is followed by a scan code the door
//     knows, or the code of a key with no meaning;
//   - how the bytes are cut into reads does not change the keys, as long as
//     no time passes between the reads;
//   - an escape sequence or string never holds more than the bound of
//     bytes back, however long it runs, and once its time is up (or the
//     input ends) nothing is held at all;
//   - the bytes outside escape sequences come through as typed: a text
//     without ESC gives exactly its bytes (DEL as Backspace, LF as Enter,
//     NUL as Ctrl-@'s extended code);
//   - the same for the caller's table, whose bytes are his keys unchanged.
// Input: a byte of pacing per piece (piece length, milliseconds before it),
// then the piece's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/key_decoder.h"

namespace {

using Platform::KeyDecoder;

// The scan codes a complete key can give.
bool KnownScan(std::uint8_t scan) {
    static const std::uint8_t kScans[] = {
        Platform::kScanUp, Platform::kScanDown, Platform::kScanLeft, Platform::kScanRight,
        Platform::kScanHome, Platform::kScanEnd, Platform::kScanIns, Platform::kScanDel,
        0x49, 0x51, 0x0F, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44,
        0x85, 0x86, 0x03, Platform::kScanNoMeaning};
    for (std::uint8_t s : kScans)
        if (s == scan) return true;
    return false;
}

void CheckWellFormed(const std::string& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != '\0') continue;
        if (i + 1 >= keys.size()) std::abort();   // a 0 without its scan code
        if (!KnownScan(static_cast<std::uint8_t>(keys[i + 1]))) std::abort();
        ++i;
    }
}

// The longest run of bytes a sequence may hold back: the rest of a longer
// one is dropped.
constexpr std::size_t kMostPending = Platform::kKeySequenceBound;

std::string PlainKeys(std::string_view bytes) {
    std::string keys;
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == 127)
            keys += '\b';
        else if (c == '\n')
            keys += '\r';
        else if (c == 0)
            keys += std::string("\0\x03", 2);
        else
            keys += ch;
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Paced: pieces with time between them.
    KeyDecoder paced;
    std::string pacedKeys;
    std::string allBytes;
    long long now = 1000;
    std::size_t i = 0;
    while (i < size) {
        std::uint8_t pace = data[i++];
        std::size_t length = (pace & 0x0F) + 1;
        now += (pace >> 4) * 35;   // 0 to 525 ms: on both sides of the time-out
        if (length > size - i) length = size - i;
        std::string_view piece(reinterpret_cast<const char*>(data + i), length);
        i += length;
        allBytes.append(piece);
        Platform::KeyDecoderFeed(paced, piece, now, pacedKeys);
        if (paced.pending.size() > kMostPending) std::abort();
        int timeout = Platform::KeyDecoderTimeoutMs(paced, now);
        if (Platform::KeyDecoderBetweenKeys(paced) != (timeout == -1)) std::abort();
        if (Platform::KeyDecoderBetweenKeys(paced) && !paced.pending.empty()) std::abort();
        if (timeout > Platform::kKeyEscapeTimeoutMs) std::abort();
    }
    CheckWellFormed(pacedKeys);
    // Once the time-out has passed nothing is held back.
    std::string afterTick = pacedKeys;
    Platform::KeyDecoderTick(paced, now + Platform::kKeyEscapeTimeoutMs, afterTick);
    if (!Platform::KeyDecoderBetweenKeys(paced)) std::abort();
    CheckWellFormed(afterTick);

    // All at once and byte by byte, with no time between: the same keys.
    KeyDecoder whole, single;
    std::string wholeKeys, singleKeys;
    Platform::KeyDecoderFeed(whole, allBytes, 0, wholeKeys);
    for (char c : allBytes) Platform::KeyDecoderFeed(single, std::string_view(&c, 1), 0, singleKeys);
    if (wholeKeys != singleKeys || whole.pending != single.pending) std::abort();
    Platform::KeyDecoderFlush(whole, wholeKeys);
    Platform::KeyDecoderFlush(single, singleKeys);
    if (!Platform::KeyDecoderBetweenKeys(whole) || wholeKeys != singleKeys) std::abort();
    CheckWellFormed(wholeKeys);

    // Without ESC every byte is a key of its own.
    if (allBytes.find('\x1b') == std::string::npos && wholeKeys != PlainKeys(allBytes))
        std::abort();

    // The caller's table: well formed too, cut the same way whatever the
    // reads, and without ESC his bytes as he typed them (NUL aside).
    KeyDecoder caller = Platform::KeyDecoderFor(Platform::kCallerKeys);
    KeyDecoder callerSingle = Platform::KeyDecoderFor(Platform::kCallerKeys);
    std::string callerKeys, callerSingleKeys;
    Platform::KeyDecoderFeed(caller, allBytes, 0, callerKeys);
    for (char c : allBytes)
        Platform::KeyDecoderFeed(callerSingle, std::string_view(&c, 1), 0, callerSingleKeys);
    Platform::KeyDecoderFlush(caller, callerKeys);
    Platform::KeyDecoderFlush(callerSingle, callerSingleKeys);
    if (callerKeys != callerSingleKeys) std::abort();
    CheckWellFormed(callerKeys);
    if (allBytes.find('\x1b') == std::string::npos) {
        std::string asTyped;
        for (char c : allBytes) asTyped += c == '\0' ? std::string("\0\x03", 2) : std::string(1, c);
        if (callerKeys != asTyped) std::abort();
    }
    return 0;
}
