// Code page 437 to UTF-8 for the screens, and UTF-8 typed by a caller back
// to code page 437.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

using namespace Platform;

namespace {

// Checks the conversion in both directions. The wrappers start each call with a new converter or
// decoder, so nothing left over from one case reaches the next. The tests about input that arrives
// in pieces keep one converter or decoder over several calls instead, and each call appends to the
// same output string.
std::string Convert(const std::string& in) {
    Cp437Converter c;
    std::string out;
    Cp437ToUtf8(c, in, out);
    return out;
}

TEST(Cp437, FrameCharactersAndSquares) {
    struct Case {
        // Unsigned, because 179 in a braced list would be a narrowing conversion where char is
        // signed.
        unsigned char byte;
        const char* utf8;
    } const cases[] = {
        {179, "│"}, {180, "┤"}, {186, "║"}, {187, "╗"}, {188, "╝"}, {191, "┐"},
        {192, "└"}, {193, "┴"}, {194, "┬"}, {195, "├"}, {196, "─"}, {197, "┼"},
        {200, "╚"}, {201, "╔"}, {205, "═"}, {206, "╬"}, {217, "┘"}, {218, "┌"},
        {219, "█"}, {254, "■"}, {255, "\u00a0"}, {128, "Ç"}, {130, "é"}, {142, "Ä"},
        {148, "ö"}, {154, "Ü"}, {225, "ß"}, {227, "π"}, {248, "°"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Convert(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
}

TEST(Cp437, WholeUpperHalfIsDistinctAndNeverAscii) {
    for (int b = 128; b < 256; ++b) {
        std::uint32_t cp = Cp437ToUnicode(static_cast<std::uint8_t>(b));
        // 0xA0 is the no-break space of byte 255. A lower bound would also let through the C1
        // controls from 0x80 to 0x9F, which a terminal may obey.
        EXPECT_GE(cp, 0xA0u) << b;
        // Looking only at the bytes before b still checks each pair, and checks it once. Two bytes
        // sharing a code point could not both survive the way back.
        for (int other = 128; other < b; ++other)
            EXPECT_NE(cp, Cp437ToUnicode(static_cast<std::uint8_t>(other))) << b << " " << other;
    }
    // Every box-drawing byte from 179 to 218 lands in the Unicode box block.
    for (int b = 179; b <= 218; ++b) {
        std::uint32_t cp = Cp437ToUnicode(static_cast<std::uint8_t>(b));
        EXPECT_TRUE((cp >= 0x2500 && cp <= 0x257F) || (cp >= 0x2580 && cp <= 0x259F)) << b;
    }
}

TEST(Cp437, BytesBelow128AndEscapeSequencesPassUnchanged) {
    std::string ascii;
    // NUL comes first, so the text has to be compared by its length and not as a C string.
    for (int b = 0; b < 128; ++b) ascii += static_cast<char>(b);
    EXPECT_EQ(Convert(ascii), ascii);
    EXPECT_EQ(Convert("\x1b[0;1;33m\x1b[20;37H\x1b[K\x1b[2J\x1b[H"),
              "\x1b[0;1;33m\x1b[20;37H\x1b[K\x1b[2J\x1b[H");
    EXPECT_EQ(Convert("\x1b[1;36m\xc9\xcd\xbb"), "\x1b[1;36m╔═╗");
}

TEST(Cp437, EscapeSequenceSplitOverTwoWrites) {
    Cp437Converter c;
    std::string out;
    Cp437ToUtf8(c, "\x1b[0;1", out);
    Cp437ToUtf8(c, ";33m\xb3", out);
    EXPECT_EQ(out, "\x1b[0;1;33m│");
}

TEST(Cp437, EightBitByteCutsOffABrokenSequence) {
    // No sequence holds a byte from 128 up: it is text again.
    EXPECT_EQ(Convert("\x1b[1\xdb"), "\x1b[1█");
}

// A character still unfinished at the end of the input stays in d and is lost with it: "ab\xc3"
// gives "ab".
std::string Decode(const std::string& in) {
    Utf8Decoder d;
    std::string out;
    Utf8ToCp437(d, in, out);
    return out;
}

std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

TEST(Utf8ToCp437, EveryCharacterOfTheCodePageComesBackAsItsByte) {
    for (int b = 0; b < 256; ++b) {
        std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(Decode(Convert(byte)), byte) << b;
    }
    // The whole code page at once, also cut into reads at every place.
    std::string all;
    // A blank stands in for ESC, which would open a sequence in the middle of the page; ESC alone
    // has been through the loop above.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b == 0x1b ? ' ' : b);
    std::string utf8 = Convert(all);
    // The cut runs up to size() itself, so an empty first read and an empty second read are tried
    // too.
    for (std::size_t cut = 0; cut <= utf8.size(); ++cut) {
        Utf8Decoder d;
        std::string out;
        Utf8ToCp437(d, utf8.substr(0, cut), out);
        Utf8ToCp437(d, utf8.substr(cut), out);
        ASSERT_EQ(out, all) << "cut at " << cut;
    }
}

// Only the broken character is dropped, and the byte that breaks it is judged afresh: C3 C3 A9
// loses its first C3 and still gives 0x82. Overlong forms must give nothing, as C0 9B would
// otherwise decode to 0x1B and slip in an ESC.
TEST(Utf8ToCp437, WhatIsNoCharacterOfTheCodePageIsNoKey) {
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    } const cases[] = {
        {"e-acute", "\xc3\xa9", "\x82"},
        {"a name", "Ren\xc3\xa9 M\xc3\xbcller", "Ren\x82 M\x81ller"},
        {"frame pieces", "\xe2\x95\x94\xe2\x94\x80", "\xc9\xc4"},
        {"euro sign, not in the code page", "a\xe2\x82\xac" "b", "ab"},
        {"emoji, four bytes", "a\xf0\x9f\x98\x80" "b", "ab"},
        {"C1 control as a character", "\xc2\x9b" "6n", "6n"},
        {"stray continuation bytes", "\x80\xbf" "a\xa9", "a"},
        {"lead byte broken off by a key", "\xc3" "A", "A"},
        {"three-byte lead broken off by ESC", "\xe2\x95\x1b[D", "\x1b[D"},
        {"lead byte broken off by a lead byte", "\xc3\xc3\xa9", "\x82"},
        {"overlong ESC", "\xc0\x9b\xe0\x80\x9b\xf0\x80\x80\x9b", ""},
        {"overlong e-acute", "\xe0\x83\xa9", ""},
        {"surrogate", "\xed\xa0\x80", ""},
        {"beyond Unicode", "\xf4\x90\x80\x80\xf5\x80\x80\x80", ""},
        {"bytes no UTF-8 has", Bytes({0xfe, 0xff, 0xc0, 0xc1}) + "x", "x"},
        {"a lone lead byte at the end", "ab\xc3", "ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.in), c.out) << c.what;
}

TEST(Utf8ToCp437, SequenceSplitOverReadsWaitsForItsEnd) {
    Utf8Decoder d;
    std::string out;
    Utf8ToCp437(d, "x\xe2", out);
    EXPECT_EQ(out, "x");
    Utf8ToCp437(d, "\x96", out);
    EXPECT_EQ(out, "x");
    // E2 96 91 is U+2591, byte 0xB0. The y after it shows that the decoder is back to single
    // bytes.
    Utf8ToCp437(d, "\x91y", out);
    EXPECT_EQ(out, "x\xb0y");
}

TEST(Utf8ToCp437, UnicodeToCp437FindsOnlyTheCodePage) {
    std::uint8_t byte = 0;
    ASSERT_TRUE(UnicodeToCp437(0x2550, byte));
    EXPECT_EQ(byte, 0xCD);
    ASSERT_TRUE(UnicodeToCp437('A', byte));
    EXPECT_EQ(byte, 'A');
    EXPECT_FALSE(UnicodeToCp437(0x20AC, byte));
    // The PC showed byte 1 as a smiley, but as a key it is Ctrl-A.
    EXPECT_FALSE(UnicodeToCp437(0x263A, byte));
}

}  // namespace
