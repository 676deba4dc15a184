// Code page 437 and UTF-8: one table of the upper half of the code page,
// walked both ways; the small state that keeps escape sequences out of the
// conversion to UTF-8, and the one that gathers a UTF-8 character's bytes
// on the way back.
#include "platform/cp437.h"

namespace Platform {

namespace {

// The code page's characters 128 to 255: accented letters, the frame's box
// drawing, shades and blocks, Greek letters and mathematical signs.
const std::uint16_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128-135
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136-143
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144-151
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152-159
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160-167
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168-175
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176-183
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184-191
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192-199
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200-207
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208-215
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216-223
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224-231
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232-239
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240-247
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248-255
};

enum State { kText = 0, kAfterEscape = 1, kInCsi = 2 };

void AppendUtf8(std::uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The smallest code point a character of n bytes may carry: a smaller one
// is an overlong form, which could hide a control byte.
std::uint32_t SmallestFor(int length) { return length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000; }

// A lead byte: the number of bytes of its character, 0 when the byte
// cannot begin one (a continuation byte, C0, C1, F5 and up).
int LengthFromLead(unsigned char c, std::uint32_t& bits) {
    int length = 0;
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        length = 3;
    else if (c >= 0xF0 && c <= 0xF4)
        length = 4;
    bits = c & (0x7Fu >> length);
    return length;
}

void Finish(const Utf8Decoder& d, std::string& out) {
    const std::uint32_t cp = d.codePoint;
    if (cp < SmallestFor(d.length) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return;
    std::uint8_t byte = 0;
    if (cp >= 0x80 && UnicodeToCp437(cp, byte)) out += static_cast<char>(byte);
}

}  // namespace

bool UnicodeToCp437(std::uint32_t cp, std::uint8_t& byte) {
    if (cp < 0x80) {
        byte = static_cast<std::uint8_t>(cp);
        return true;
    }
    for (int i = 0; i < 128; ++i)
        if (kUpperHalf[i] == cp) {
            byte = static_cast<std::uint8_t>(128 + i);
            return true;
        }
    return false;
}

void Utf8ToCp437(Utf8Decoder& d, std::string_view utf8Bytes, std::string& out) {
    for (char ch : utf8Bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (d.missing > 0 && c >= 0x80 && c <= 0xBF) {
            d.codePoint = (d.codePoint << 6) | (c & 0x3F);
            if (--d.missing == 0) Finish(d, out);
            continue;
        }
        d.missing = 0;  // whatever was begun is broken off by this byte
        if (c < 0x80) {
            out += ch;
            continue;
        }
        std::uint32_t bits = 0;
        d.length = LengthFromLead(c, bits);
        if (d.length == 0) continue;
        d.codePoint = bits;
        d.missing = d.length - 1;
    }
}

std::uint32_t Cp437ToUnicode(std::uint8_t byte) {
    return byte < 128 ? byte : kUpperHalf[byte - 128];
}

void Cp437ToUtf8(Cp437Converter& converter, std::string_view cp437Bytes, std::string& out) {
    for (char ch : cp437Bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (converter.state == kAfterEscape) {
            converter.state = (c == '[') ? kInCsi : kText;
            if (c >= 0x20 && c < 0x7f) {
                out += ch;
                continue;
            }
        } else if (converter.state == kInCsi) {
            if (c >= 0x20 && c <= 0x3f) {
                out += ch;
                continue;
            }
            converter.state = kText;
            if (c >= 0x40 && c <= 0x7e) {
                out += ch;
                continue;
            }
            // Any other byte cannot belong to the sequence: it was cut off,
            // and this byte is text again.
        }
        if (c == 0x1b) {
            converter.state = kAfterEscape;
            out += ch;
        } else if (c < 128) {
            out += ch;
        } else {
            AppendUtf8(kUpperHalf[c - 128], out);
        }
    }
}

}  // namespace Platform
