// The configuration block inside the door's executable: six length-prefixed
// strings at a fixed file offset. The door reads it from its own image and
// setup writes single bytes of it in the file, so every offset here is the
// contract between the two programs. Nothing of the door lives here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ConfigLayout {

// File offset of the block's first byte in Kivra.exe.
inline constexpr std::size_t kFileOffset = 10176;
inline constexpr std::size_t kSize = 224;

struct Field {
    std::size_t blockOffset;  // of the length byte
    std::uint8_t length;      // the length byte, never written by setup
};

inline constexpr Field kBorderColour{0, 9};
inline constexpr Field kTextColour{10, 9};
inline constexpr Field kValueColour{20, 9};
inline constexpr Field kCommandColour{30, 9};
inline constexpr Field kInfoFilePath{40, 91};
inline constexpr Field kMacroFilePath{132, 91};

inline constexpr Field kFields[6] = {kBorderColour,  kTextColour,   kValueColour,
                                     kCommandColour, kInfoFilePath, kMacroFilePath};

// Inside a colour field "\x1b[0;b;3cm": the bold digit is character 5, the
// colour digit character 8 (counted from 1, after the length byte).
inline constexpr std::size_t kBoldDigitChar = 5;
inline constexpr std::size_t kColourDigitChar = 8;

// setup writes only the first 80 characters of a path field; the last 11
// keep their shipped blanks.
inline constexpr std::size_t kPathWritten = 80;

constexpr std::size_t FileOffsetOf(std::size_t blockOffset) { return kFileOffset + blockOffset; }

// Colour field n (1 Border, 2 Text, 3 Value, 4 Command).
constexpr std::size_t BoldDigitOffset(int n) {
    return FileOffsetOf(kFields[n - 1].blockOffset + kBoldDigitChar);
}
constexpr std::size_t ColourDigitOffset(int n) {
    return FileOffsetOf(kFields[n - 1].blockOffset + kColourDigitChar);
}
constexpr std::size_t InfoPathOffset() { return FileOffsetOf(kInfoFilePath.blockOffset + 1); }
constexpr std::size_t MacroPathOffset() { return FileOffsetOf(kMacroFilePath.blockOffset + 1); }

static_assert(BoldDigitOffset(1) == 10181 && ColourDigitOffset(1) == 10184);
static_assert(BoldDigitOffset(2) == 10191 && ColourDigitOffset(2) == 10194);
static_assert(BoldDigitOffset(3) == 10201 && ColourDigitOffset(3) == 10204);
static_assert(BoldDigitOffset(4) == 10211 && ColourDigitOffset(4) == 10214);
static_assert(InfoPathOffset() == 10217 && MacroPathOffset() == 10309);
static_assert(kMacroFilePath.blockOffset + 1 + kMacroFilePath.length == kSize);

// The block as shipped, byte for byte.
#define KIVRA_BLANKS10 "          "
// clang-format off
#define KIVRA_SHIPPED_CONFIG_BLOCK                                          \
    "\x09\x1b[0;0;31m"                                                      \
    "\x09\x1b[0;1;36m"                                                      \
    "\x09\x1b[0;1;33m"                                                      \
    "\x09\x1b[0;1;32m"                                                      \
    "\x5b" "c:\\ra\\knownus.bbs" KIVRA_BLANKS10 KIVRA_BLANKS10 KIVRA_BLANKS10 \
        KIVRA_BLANKS10 KIVRA_BLANKS10 KIVRA_BLANKS10 KIVRA_BLANKS10 "    "  \
    "\x5b" "c:\\ra\\macros.bbs" KIVRA_BLANKS10 KIVRA_BLANKS10 KIVRA_BLANKS10 \
        KIVRA_BLANKS10 KIVRA_BLANKS10 KIVRA_BLANKS10 KIVRA_BLANKS10 "     "
// clang-format on

inline constexpr char kShippedBlock[] = KIVRA_SHIPPED_CONFIG_BLOCK;
static_assert(sizeof(kShippedBlock) - 1 == kSize);

}  // namespace ConfigLayout
