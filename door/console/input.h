// All key and line input of the door, from the local keyboard and the caller
// alike, with a watch on the carrier while waiting.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

using CharSet = std::bitset<256>;

CharSet CharRange(int first, int last);
CharSet CharsOf(const char* chars);

extern const CharSet kTextChars;      // 32..126
extern const CharSet kUnsignedChars;  // blank, 0-9
extern const CharSet kSignedChars;    // blank, -, 0-9
extern const CharSet kDateChars;      // -, 0-9
extern const CharSet kFlagChars;      // -, X, x
extern const CharSet kSecurityChars;  // 0-9

inline constexpr std::uint8_t kKeyHome = 200;
inline constexpr std::uint8_t kKeyEnd = 201;

// Waits for a key from either side, echoes it and gives it upper-cased;
// cursor keys give "<", ">", kKeyHome, kKeyEnd, other special keys 0.
// Carrier loss ends the program (fatal error 1).
std::uint8_t GetCommandKey(bool clearPrompt);

// Edits text in place (overwrite, never changes its length) from the cursor
// at its first character. Sets Door.InputCarrierLost when the carrier drops.
void InputText(std::string& text, bool mask, std::uint8_t maximum, const CharSet& allowed);

// A key waits on the local keyboard or, outside LocalMode, at the line.
bool KeyWaiting();
