// The door's texts are code page 437 bytes, as the PC screen showed them. A
// terminal whose character set is UTF-8 gets each byte from 128 to 255 as
// its Unicode character; escape sequences and bytes below 128 pass as they
// are. What such a terminal types comes back the other way: each character
// as its code page byte. Pure, so the table can be checked byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

// The Unicode character that code page 437 shows for a byte from 128 up.
std::uint32_t Cp437ToUnicode(std::uint8_t byte);

// Where the bytes written so far left off: inside an escape sequence or not,
// since one sequence may be split over two writes.
struct Cp437Converter {
    int state = 0;
};

// Appends the UTF-8 form of cp437Bytes to out.
void Cp437ToUtf8(Cp437Converter& converter, std::string_view cp437Bytes, std::string& out);

// The code page byte that shows cp; false when the code page has none.
bool UnicodeToCp437(std::uint32_t cp, std::uint8_t& byte);

// How far a UTF-8 character has arrived, since one may be split over two
// reads.
struct Utf8Decoder {
    std::uint32_t codePoint = 0;
    int length = 0;   // bytes the character has in all
    int missing = 0;  // of them still to come; 0 between characters
};

// Appends the code page 437 form of each character that utf8Bytes complete.
// A character the code page has no form for adds nothing, nor does any byte
// that cannot stand where it stands (a stray continuation byte, a sequence
// broken off, an overlong form, a surrogate): a byte below 128 that breaks
// a sequence off is still taken as itself, so a sequence can never swallow
// the key after it, nor be taken for a key it is not.
void Utf8ToCp437(Utf8Decoder& decoder, std::string_view utf8Bytes, std::string& out);

}  // namespace Platform
