// The keys of every terminal the system's terminfo data describes (Debian's
// ncurses-base and ncurses-term), read by both key tables: each key string
// that is one whole sequence by the grammar is one key, in one read or a
// byte at a time, and only the strings the manual names act. The strings of
// other shapes are left out, counted and listed by their shape: those that
// start with no ESC "[", ESC "O" or string introducer (the VT52 family's
// ESC A, the control-character keys of serial terminals, the 8-bit CSI,
// which is a printable letter in code page 437), and those that are not one
// whole sequence (an introducer alone, no final byte, a control byte inside,
// a sequence and more bytes after it).
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>

#include "platform/key_decoder.h"
#include "tests/support/terminfo_keys.h"

namespace {

using namespace Platform;

const std::map<std::string, std::uint8_t> kKeyScans = {
    {"Left", kScanLeft}, {"Right", kScanRight}, {"Home", kScanHome}, {"End", kScanEnd}};

std::string Special(std::uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

std::string DecodeAtOnce(const KeyTable& table, const std::string& bytes) {
    KeyDecoder d = KeyDecoderFor(table);
    std::string keys;
    KeyDecoderFeed(d, bytes, 0, keys);
    KeyDecoderTick(d, 10000, keys);
    return keys;
}

// A byte every 100 ms, each its own read, within the escape time.
std::string DecodeByteByByte(const KeyTable& table, const std::string& bytes) {
    KeyDecoder d = KeyDecoderFor(table);
    std::string keys;
    long long now = 0;
    for (char c : bytes) KeyDecoderFeed(d, std::string_view(&c, 1), now += 100, keys);
    KeyDecoderTick(d, now + 10000, keys);
    return keys;
}

// The key a table must give for a string: the manual's, or the key that
// does nothing.
std::string Expected(const std::map<std::string, std::string>& named, const std::string& bytes) {
    auto it = named.find(bytes);
    return Special(it == named.end() ? kScanNoMeaning : kKeyScans.at(it->second));
}

TEST(TerminfoKeys, EveryWholeKeyStringIsOneKeyAndOnlyTheNamedOnesAct) {
    const Terminfo::KeyData data = Terminfo::ReadKeyStrings();
    ASSERT_EQ(data.error, "");
    // ncurses-base and ncurses-term: about 1,800 descriptions.
    ASSERT_GT(data.terminals, 1500);
    const Terminfo::ManualKeys manual = Terminfo::ReadManualKeys(KIVRA_SOURCE_DIR "/doc/kivra.1");
    ASSERT_EQ(manual.error, "");

    std::map<Terminfo::Shape, int> counts;
    std::map<Terminfo::Shape, std::string> leftOut;
    int whole = 0;
    for (const Terminfo::KeyString& k : data.keys) {
        const Terminfo::Shape shape = Terminfo::ShapeOf(k.bytes);
        ++counts[shape];
        if (shape != Terminfo::Shape::Whole) {
            if (shape != Terminfo::Shape::OtherStart)
                leftOut[shape] += "  " + Terminfo::Printable(k.bytes) + " (" + k.terminal + " " +
                                  k.capability + ")\n";
            continue;
        }
        ++whole;
        SCOPED_TRACE(Terminfo::Printable(k.bytes) + " of " + k.terminal + " " + k.capability);
        const std::string caller = Expected(manual.caller, k.bytes);
        EXPECT_EQ(DecodeAtOnce(kCallerKeys, k.bytes), caller);
        EXPECT_EQ(DecodeByteByByte(kCallerKeys, k.bytes), caller);

        // The console's table knows more keys (Up, Down, Insert, Delete, the
        // function keys, which setup and nothing in the door uses), but only
        // the manual's give the four keys that act.
        const std::string console = DecodeAtOnce(kConsoleKeys, k.bytes);
        EXPECT_EQ(DecodeByteByByte(kConsoleKeys, k.bytes), console);
        if (console.size() != 2 || console[0] != '\0') {
            ADD_FAILURE() << "the console's table gives more than one key";
            continue;
        }
        auto named = manual.console.find(k.bytes);
        const std::uint8_t scan = static_cast<std::uint8_t>(console[1]);
        if (named != manual.console.end())
            EXPECT_EQ(scan, kKeyScans.at(named->second));
        else
            EXPECT_TRUE(scan != kScanLeft && scan != kScanRight && scan != kScanHome &&
                        scan != kScanEnd);
    }
    // The manual's keys are among the strings terminals send.
    EXPECT_GT(whole, 500);
    std::cout << data.terminals << " descriptions, " << data.keys.size()
              << " distinct key strings:\n";
    for (const auto& [shape, n] : counts)
        std::cout << "  " << n << ": " << Terminfo::ShapeName(shape) << "\n";
    for (const auto& [shape, list] : leftOut)
        std::cout << "Left out, " << Terminfo::ShapeName(shape) << ":\n" << list;
}

}  // namespace
