// Field editors: overwrite in place, trailing blanks removed, the slot
// redrawn in ValueColour. Number editors repeat until the text is a number
// or empty.
#pragma once

#include <cstdint>
#include <string>

#include "door/console/input.h"

// Gives false when no key changed a character of the text (Enter at once
// among them): the caller keeps what it held, trailing blanks included.
bool EditTextField(std::string& text, int column, int row, int width, const CharSet& allowed);
void EditWordField(std::uint16_t& value, int column, int row);
void EditIntField(std::int16_t& value, int column, int row);
void EditByteField(std::uint8_t& value, int column, int row);
void EditSecurity();
void EditPassword();
