// The UTF-8 decoder on whatever a caller on a UTF-8 terminal (or anyone on
// the line) sends. What must hold:
//   - how the stream is cut into reads changes nothing;
//   - the code page bytes that come out are exactly those an oracle finds:
//     an independent reading of well-formed UTF-8 (the table of Unicode's
//     chapter 3, byte ranges per position), each character with a code page
//     form as that byte, everything else as nothing;
//   - so every byte below 128 comes through as itself, in order, and no
//     sequence ever turns into one (no ESC, CR or letter made of a broken
//     or overlong sequence);
//   - a byte below 128 after anything at all is taken as itself.
// Input: two cut bytes, then the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "platform/cp437.h"

namespace {

// Well-formed sequences, byte by byte: the lead's range, then the range of
// each following byte.
struct Form {
    std::uint8_t leadLow, leadHigh;
    int length;
    std::uint8_t secondLow, secondHigh;
};

const Form kForms[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

bool InRange(std::uint8_t b, std::uint8_t low, std::uint8_t high) { return b >= low && b <= high; }

// The code page byte of cp, found by walking the code page the other way.
bool Cp437Of(std::uint32_t cp, std::uint8_t& byte) {
    for (int b = 128; b < 256; ++b)
        if (Platform::Cp437ToUnicode(static_cast<std::uint8_t>(b)) == cp) {
            byte = static_cast<std::uint8_t>(b);
            return true;
        }
    return false;
}

std::string Oracle(std::string_view in) {
    std::string out;
    std::size_t i = 0;
    while (i < in.size()) {
        const std::uint8_t lead = static_cast<std::uint8_t>(in[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        const Form* form = nullptr;
        for (const Form& f : kForms)
            if (InRange(lead, f.leadLow, f.leadHigh)) form = &f;
        std::size_t good = 1;
        std::uint32_t cp = form ? lead & (0x7Fu >> form->length) : 0;
        while (form && good < static_cast<std::size_t>(form->length) && i + good < in.size()) {
            const std::uint8_t b = static_cast<std::uint8_t>(in[i + good]);
            const bool fits = good == 1 ? InRange(b, form->secondLow, form->secondHigh)
                                        : InRange(b, 0x80, 0xBF);
            if (!fits) break;
            cp = (cp << 6) | (b & 0x3F);
            ++good;
        }
        if (form && good == static_cast<std::size_t>(form->length)) {
            std::uint8_t byte = 0;
            if (Cp437Of(cp, byte)) out += static_cast<char>(byte);
        }
        // A broken sequence is dropped up to the byte that broke it, which
        // is read afresh.
        i += good;
    }
    return out;
}

std::string Decode(std::string_view in, std::size_t cutA, std::size_t cutB) {
    Platform::Utf8Decoder d;
    std::string out;
    Platform::Utf8ToCp437(d, in.substr(0, cutA), out);
    Platform::Utf8ToCp437(d, in.substr(cutA, cutB - cutA), out);
    Platform::Utf8ToCp437(d, in.substr(cutB), out);
    // Whatever the stream left begun, a key after it is itself.
    Platform::Utf8ToCp437(d, "A", out);
    return out;
}

std::string Ascii(std::string_view bytes) {
    std::string out;
    for (char c : bytes)
        if (static_cast<std::uint8_t>(c) < 0x80) out += c;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::string_view in(reinterpret_cast<const char*>(data + 2), size - 2);
    std::size_t cutA = data[0] % (in.size() + 1), cutB = data[1] % (in.size() + 1);
    if (cutA > cutB) std::swap(cutA, cutB);
    const std::string whole = Decode(in, in.size(), in.size());
    if (Decode(in, cutA, cutB) != whole) std::abort();
    if (whole.empty() || whole.back() != 'A') std::abort();
    const std::string got = whole.substr(0, whole.size() - 1);
    if (got != Oracle(in)) std::abort();
    if (Ascii(got) != Ascii(in)) std::abort();
    return 0;
}
