// The text forms of numbers and flag sets.
#include <gtest/gtest.h>

#include "door/console/convert.h"

namespace {

// A refused text still has a value to check, which is 0 in each such case.
struct NumberCase {
    const char* text;
    bool refused;
    std::uint16_t value;
};

// Numbers are read as signed 32-bit values, and the low 16 bits are kept: 70000 gives 70000 -
// 65536 = 4464, and -12 gives 65524. One sign and a $ for hexadecimal may come first. Leading
// blanks are accepted, but a trailing blank or a tab makes the text no number.
TEST(TextToInt, AcceptsAndRefusesByTheNumberRules) {
    const NumberCase cases[] = {
        {"12", false, 12},       {"  12", false, 12},    {"+12", false, 12},
        {"-12", false, 65524},   {"$1F", false, 31},     {"$1f", false, 31},
        {"-$1", false, 65535},   {"65535", false, 65535}, {"-1", false, 65535},
        {"65536", false, 0},     {"70000", false, 4464}, {"2147483647", false, 65535},
        {"$FFFFFFFF", false, 65535},
        {"12 ", true, 0},        {"1a", true, 0},        {"", true, 0},
        {"   ", true, 0},        {"-", true, 0},         {"+", true, 0},
        {"$", true, 0},          {"-$", true, 0},        {"2147483648", true, 0},
        {"$100000000", true, 0}, {"1 2", true, 0},       {"\t1", true, 0},
        {"--1", true, 0},
    };
    for (const auto& c : cases) {
        bool refused = false;
        EXPECT_EQ(TextToInt(c.text, &refused), c.value) << '"' << c.text << '"';
        EXPECT_EQ(refused, c.refused) << '"' << c.text << '"';
    }
}

// The width is a minimum: 12345 in three places keeps its five digits.
TEST(NumberTexts, RightAlignedAndNeverCut) {
    EXPECT_EQ(WordToText(7, 5), "    7");
    EXPECT_EQ(WordToText(12345, 3), "12345");
    EXPECT_EQ(WordToText(65535, 5), "65535");
    EXPECT_EQ(WordToText(0, 0), "0");
    EXPECT_EQ(IntToText(-5, 4), "  -5");
    EXPECT_EQ(IntToText(-32768, 5), "-32768");
    EXPECT_EQ(IntToText(static_cast<std::int16_t>(65535), 5), "   -1");
    EXPECT_EQ(ByteToText(255, 2), "255");
    EXPECT_EQ(ByteToText(0, 4), "   0");
}

// The leftmost character is bit 0, so 5 = 1 + 4 gives "X-X-----". Reading back, x in either case
// sets a flag, other characters and missing places leave it clear, and characters after the eighth
// are ignored.
TEST(FlagTexts, BitZeroFirst) {
    EXPECT_EQ(FlagByteToText(0), "--------");
    EXPECT_EQ(FlagByteToText(255), "XXXXXXXX");
    EXPECT_EQ(FlagByteToText(1), "X-------");
    EXPECT_EQ(FlagByteToText(128), "-------X");
    EXPECT_EQ(FlagByteToText(5), "X-X-----");
    EXPECT_EQ(FlagTextToByte("x-X-----"), 5);
    EXPECT_EQ(FlagTextToByte("XXXXXXXXXX"), 255);
    EXPECT_EQ(FlagTextToByte("X"), 1);
    EXPECT_EQ(FlagTextToByte(""), 0);
    EXPECT_EQ(FlagTextToByte("-x o X"), 2 | 32);
    // The counter is an int because an 8-bit one would wrap before reaching 256.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(FlagTextToByte(FlagByteToText(static_cast<std::uint8_t>(b))), b);
}

// Bytes from 128 up stay as they are, even where code page 437 has a small letter.
TEST(UpperText, OnlyAsciiLettersChange) {
    EXPECT_EQ(UpperText("abc-xyz"), "ABC-XYZ");
    EXPECT_EQ(UpperText("\x84\x94 z"), "\x84\x94 Z");
    EXPECT_EQ(UpperText(""), "");
}

}  // namespace
