// The text forms of numbers and flag sets, the same wherever a value shows:
// on the form, in the editors, the search, the report and the macro file.
#include "door/console/convert.h"

#include <cstdint>

// Only a to z change; bytes from 128 up, such as accented letters, pass through untouched.
std::string UpperText(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Parses the digits as a signed 32-bit value; false when the text is not a
// number by the rules of TextToInt.
bool ParseNumber(std::string_view text, std::int32_t& result) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    // Empty or all-blank text is refused; a blank after the digits is refused too, by the digit
    // test below.
    if (i == text.size()) return false;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = i < text.size() && text[i] == '$';
    if (hex) ++i;
    if (i == text.size()) return false;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        int d = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (d < 0) return false;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
        // Testing after each digit keeps value far from overflowing 64 bits. The sign comes later,
        // so "-2147483648" is refused.
        if (hex ? value > 0xFFFFFFFFull : value > 0x7FFFFFFFull) return false;
    }
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    // Negating unsigned wraps without undefined behaviour: "-1" becomes 0xFFFFFFFF, the same bits
    // as "$FFFFFFFF".
    if (negative) bits = 0u - bits;
    result = static_cast<std::int32_t>(bits);
    return true;
}

std::string PadLeft(std::string digits, std::uint8_t width) {
    // The test keeps the unsigned subtraction from wrapping; a number wider than width comes back
    // whole, never cut.
    if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
    return digits;
}

}  // namespace

std::uint16_t TextToInt(std::string_view text, bool* refused) {
    std::int32_t value = 0;
    bool ok = ParseNumber(text, value);
    // Written on success too, so a caller can tell a typed "0" from refused text.
    if (refused) *refused = !ok;
    if (!ok) return 0;
    // Larger numbers wrap rather than fail: "70000" gives 4464, "-1" gives 65535.
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFF);
}

std::uint8_t FlagTextToByte(std::string_view text) {
    std::uint8_t flags = 0;
    // Position i sets bit i, so "X--X----" gives 1 + 8 = 9; missing positions stay clear.
    for (std::size_t i = 0; i < 8 && i < text.size(); ++i)
        if (text[i] == 'X' || text[i] == 'x') flags = static_cast<std::uint8_t>(flags | (1u << i));
    return flags;
}

std::string WordToText(std::uint16_t value, std::uint8_t width) {
    return PadLeft(std::to_string(value), width);
}

std::string IntToText(std::int16_t value, std::uint8_t width) {
    // The minus sign counts towards width.
    return PadLeft(std::to_string(value), width);
}

std::string ByteToText(std::uint8_t value, std::uint8_t width) {
    return PadLeft(std::to_string(value), width);
}

std::string FlagByteToText(std::uint8_t flags) {
    std::string text(8, '-');
    // Bit 0 is leftmost, the order FlagTextToByte reads back.
    for (int i = 0; i < 8; ++i)
        if (flags & (1u << i)) text[static_cast<std::size_t>(i)] = 'X';
    return text;
}
