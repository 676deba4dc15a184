// Code page 437 to UTF-8 for the local screen.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

using namespace Platform;

namespace {

std::string Convert(const std::string& in) {
    Cp437Converter c;
    std::string out;
    Cp437ToUtf8(c, in, out);
    return out;
}

TEST(Cp437, FrameCharactersAndSquares) {
    struct Case {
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
        EXPECT_GE(cp, 0xA0u) << b;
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

}  // namespace
