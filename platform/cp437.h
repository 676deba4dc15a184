// The door's texts are code page 437 bytes, as the PC screen showed them. A
// terminal whose character set is UTF-8 gets each byte from 128 to 255 as
// its Unicode character; escape sequences and bytes below 128 pass as they
// are. Pure, so the table can be checked byte by byte.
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

}  // namespace Platform
