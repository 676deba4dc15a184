// Typed numbers and flag texts: arbitrary text never crashes the
// conversions, and the properties the door relies on hold for any input.
// TextToInt is held against a reading of its rules of its own: blanks, an
// optional sign, decimal digits up to the largest signed 32-bit value or
// "$" and hexadecimal digits up to 32 bits, nothing after them.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/console/convert.h"

namespace {

bool ReferenceTextToInt(std::string text, std::uint16_t& value) {
    text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.erase(0, 1);
    }
    const bool hex = !text.empty() && text[0] == '$';
    if (hex) text.erase(0, 1);
    if (text.empty()) return false;
    auto isDigit = [hex](char c) {
        return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
    };
    if (!std::all_of(text.begin(), text.end(), isDigit)) return false;
    // Leading zeros never overflow.
    text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
    unsigned long long n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n, hex ? 16 : 10);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if (n > (hex ? 0xFFFFFFFFull : 0x7FFFFFFFull)) return false;
    std::uint32_t bits = static_cast<std::uint32_t>(n);
    if (negative) bits = 0u - bits;
    value = static_cast<std::uint16_t>(bits & 0xFFFF);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    bool refused = false;
    std::uint16_t value = TextToInt(text, &refused);
    if (refused && value != 0) std::abort();
    std::uint16_t reference = 0;
    if (ReferenceTextToInt(text, reference) == refused) std::abort();
    if (!refused && reference != value) std::abort();
    // Leading blanks never change the answer.
    bool refusedBlank = false;
    if (TextToInt(" " + text, &refusedBlank) != value || refusedBlank != refused) std::abort();

    std::string upper = UpperText(text);
    if (upper.size() != text.size()) std::abort();
    for (char c : upper)
        if (c >= 'a' && c <= 'z') std::abort();

    std::uint8_t flags = FlagTextToByte(text);
    if (FlagTextToByte(FlagByteToText(flags)) != flags) std::abort();
    if (FlagTextToByte(upper) != flags) std::abort();

    if (size >= 3) {
        std::uint16_t word = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
        std::uint8_t width = data[2];
        std::string shown = WordToText(word, width);
        bool r = true;
        if (TextToInt(shown, &r) != word || r) std::abort();
        std::string signedShown = IntToText(static_cast<std::int16_t>(word), width);
        if (TextToInt(signedShown, &r) != word || r) std::abort();
        if (shown.size() < width || signedShown.size() < width) std::abort();
    }
    return 0;
}
