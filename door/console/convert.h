// Record values to screen text and typed text back to values. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string UpperText(std::string_view text);
// The low 16 bits of the number; 0 when the text is refused (refused set).
std::uint16_t TextToInt(std::string_view text, bool* refused = nullptr);
std::uint8_t FlagTextToByte(std::string_view text);
std::string WordToText(std::uint16_t value, std::uint8_t width);
std::string IntToText(std::int16_t value, std::uint8_t width);
std::string ByteToText(std::uint8_t value, std::uint8_t width);
std::string FlagByteToText(std::uint8_t flags);
