// The key decoder: every sequence a terminal sends for the keys the door
// knows, sequences cut across reads, the lone ESC and its time-out, and
// sequences no row names.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Platform;

namespace {

// Drives the key decoder with a clock made of plain numbers, so its time-outs are checked without
// waiting. An ordinary key comes out as one byte, a special key as NUL and a scan code, the pair
// built here. Feed, tick and flush append to one string of keys, while the decoder holds an
// unfinished sequence between calls. The table tests feed everything at time 0 and tick once; the
// timing tests keep one decoder and move the time forward by hand.
std::string Special(std::uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

std::string Shown(const std::string& bytes) {
    std::string out;
    for (char c : bytes) out += c == '\x1b' ? std::string("ESC ") : std::string(1, c);
    return out;
}

// Feeds all bytes at once at time 0 and gives the keys, pending ones
// included once their time has passed.
std::string Decode(const std::string& bytes) {
    KeyDecoder d;
    std::string keys;
    KeyDecoderFeed(d, bytes, 0, keys);
    // By 1000 ms whatever still pends has passed its time. Without this tick the second ESC of
    // "\x1b\x1b" would be missing from the result, as it could still open a sequence.
    KeyDecoderTick(d, 1000, keys);
    return keys;
}

struct Case {
    const char* name;
    // A std::string can hold a NUL, but one built from a literal stops at it, so the rows with a
    // NUL use the count and character constructor.
    std::string bytes;
    std::string keys;
};

TEST(KeyDecoder, SequencesOfTheKeysTheDoorKnows) {
    // One key may have several spellings: ESC [ H, ESC O H, ESC [ 1 ~ and ESC [ 7 ~ all give NUL
    // 0x47. In the console's F1 the second bracket must not end the sequence, or the A after it
    // would come out as a typed letter.
    const std::vector<Case> cases = {
        {"up", "\x1b[A", Special(0x48)},        {"up SS3", "\x1bOA", Special(0x48)},
        {"down", "\x1b[B", Special(0x50)},      {"down SS3", "\x1bOB", Special(0x50)},
        {"right", "\x1b[C", Special(0x4D)},     {"right SS3", "\x1bOC", Special(0x4D)},
        {"left", "\x1b[D", Special(0x4B)},      {"left SS3", "\x1bOD", Special(0x4B)},
        {"home", "\x1b[H", Special(0x47)},      {"home SS3", "\x1bOH", Special(0x47)},
        {"home vt", "\x1b[1~", Special(0x47)},  {"home rxvt", "\x1b[7~", Special(0x47)},
        {"end", "\x1b[F", Special(0x4F)},       {"end SS3", "\x1bOF", Special(0x4F)},
        {"end vt", "\x1b[4~", Special(0x4F)},   {"end rxvt", "\x1b[8~", Special(0x4F)},
        {"ins", "\x1b[2~", Special(0x52)},      {"del", "\x1b[3~", Special(0x53)},
        {"pgup", "\x1b[5~", Special(0x49)},     {"pgdn", "\x1b[6~", Special(0x51)},
        {"f1", "\x1bOP", Special(0x3B)},        {"f10", "\x1b[21~", Special(0x44)},
        {"f1 console", "\x1b[[A", Special(0x3B)},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder, OrdinaryBytesAsThePcKeyboardGivesThem) {
    // A typed NUL cannot stand for itself, since NUL opens the pair of a special key; it comes out
    // as NUL 3.
    const std::vector<Case> cases = {
        {"letters", "aZ9 ", "aZ9 "},
        {"DEL is Backspace", "\x7f", "\b"},
        {"BS stays", "\b", "\b"},
        {"LF is Enter", "\n", "\r"},
        {"CR stays", "\r", "\r"},
        {"Ctrl-C is a key", "\x03", "\x03"},
        {"NUL is Ctrl-@", std::string(1, '\0'), Special(0x03)},
        {"8-bit byte", "\xe9", "\xe9"},
        {"keys around a sequence", "a\x1b[Db", std::string("a").append(Special(0x4B)) + "b"},
        {"two sequences", "\x1b[A\x1b[B", Special(0x48) + Special(0x50)},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder, UnknownCompleteSequenceIsOneKeyWithNoMeaning) {
    // The whole sequence gives one pair, however long it is. If its bytes leaked through, ESC [ 1
    // ; 5 C would act as Esc and five typed keys.
    const std::string none = Special(kScanNoMeaning);
    const std::vector<Case> cases = {
        {"ctrl-up", "\x1b[1;5A", none},
        {"keypad 5", "\x1b[E", none},
        {"unknown tilde", "\x1b[99~", none},
        {"mouse-like", "\x1b[<0;12;5M", none},
        {"unknown SS3", "\x1bOx", none},
        {"then a key", "\x1b[1;5Cq", none + "q"},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

// ESC and a key at once (typed quickly, pasted, or a terminal's Alt chord)
// are two keys: neither is lost.
TEST(KeyDecoder, EscapeFollowedAtOnceByAKeyIsTwoKeys) {
    // The capital N shows that not every letter after ESC opens a sequence as O does. The digit
    // row is split into two literals because "\x1b0" would be read as a single hex escape.
    const std::vector<Case> cases = {
        {"letter", "\x1bq", "\x1bq"},
        {"capital", "\x1bN", "\x1bN"},
        {"digit", "\x1b" "0", "\x1b" "0"},
        {"blank", "\x1b ", "\x1b "},
        {"punctuation", "\x1b?", "\x1b?"},
        {"ESC then a key's sequence", "\x1bn\x1b[D", "\x1bn" + Special(0x4B)},
        {"then more typing", "\x1bnBOB\r", "\x1bnBOB\r"},
        {"8-bit byte", "\x1b\xe9", "\x1b\xe9"},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
    // Not held back for the time-out either: the key after ESC completes it.
    KeyDecoder d;
    std::string keys;
    KeyDecoderFeed(d, "\x1bq", 0, keys);
    EXPECT_EQ(keys, "\x1bq");
    // -1 means that nothing pends, so there is no deadline to wait for.
    EXPECT_EQ(KeyDecoderTimeoutMs(d, 0), -1);
}

TEST(KeyDecoder, LoneEscapeBecomesKey27AfterItsTime) {
    KeyDecoder d;
    std::string keys;
    KeyDecoderFeed(d, "\x1b", 1000, keys);
    EXPECT_EQ(keys, "");
    EXPECT_EQ(KeyDecoderTimeoutMs(d, 1000), 250);
    // What is left is counted from the last byte: 30 of the 250 ms are gone at 1030.
    EXPECT_EQ(KeyDecoderTimeoutMs(d, 1030), 220);
    KeyDecoderTick(d, 1249, keys);
    EXPECT_EQ(keys, "") << "249 ms is not yet long enough";
    KeyDecoderTick(d, 1250, keys);
    EXPECT_EQ(keys, "\x1b");
    EXPECT_EQ(KeyDecoderTimeoutMs(d, 1250), -1);
}

TEST(KeyDecoder, EscapeThenALateKeyIsTwoKeys) {
    KeyDecoder d;
    std::string keys;
    KeyDecoderFeed(d, "\x1b", 0, keys);
    // At 260 ms the ESC is past its time, so it has to be given as a key before the new bytes are
    // looked at. Joined to them it would make Up, NUL 0x48, instead of three typed keys.
    KeyDecoderFeed(d, "[A", 260, keys);   // no tick in between: the feed judges the time
    EXPECT_EQ(keys, "\x1b[A");
}

TEST(KeyDecoder, SequenceCutAcrossReadsWithinTheTime) {
    KeyDecoder d;
    std::string keys;
    KeyDecoderFeed(d, "\x1b", 0, keys);
    KeyDecoderFeed(d, "[", 200, keys);
    KeyDecoderTick(d, 400, keys);   // 200 ms after the last byte: still waiting
    // Each byte starts the 250 ms anew. The gaps here are 200, 240 and 240 ms, so the sequence
    // stays whole although it takes 680 ms in all.
    KeyDecoderFeed(d, "3", 440, keys);
    KeyDecoderFeed(d, "~x", 680, keys);
    EXPECT_EQ(keys, Special(0x53) + "x");
}

TEST(KeyDecoder, CutOffSequenceIsTakenAsTyped) {
    KeyDecoder d;
    std::string keys;
    KeyDecoderFeed(d, "\x1b[", 0, keys);
    // An unfinished sequence is not thrown away when its time is up: someone who pressed Esc and
    // then a bracket gets both keys.
    KeyDecoderTick(d, 250, keys);
    EXPECT_EQ(keys, "\x1b[");
}

// The byte that breaks in ends the sequence and is then treated as if it came alone. A second ESC
// may thus open a sequence of its own, and 0x7F still turns into Backspace.
TEST(KeyDecoder, ControlByteInsideASequenceMeansTypedKeys) {
    EXPECT_EQ(Decode("\x1b\x1b"), "\x1b\x1b");
    EXPECT_EQ(Decode("\x1b\x1b[A"), std::string("\x1b").append(Special(0x48)));
    EXPECT_EQ(Decode("\x1b[\r"), "\x1b[\r");
    EXPECT_EQ(Decode("\x1b\x7f"), "\x1b\b");
}

// The caller's table: the keys a caller has a use for, every other whole
// sequence one key with no meaning, his ordinary bytes as he typed them.
TEST(KeyDecoder, TheCallersTable) {
    const std::string none = Special(kScanNoMeaning);
    // ESC [ K is End in this table, while Up and F1, known to the default one, have no meaning.
    // ESC [ M must be complete at its M; if it waited for more, the tick would give it back as
    // three typed keys.
    const std::vector<Case> cases = {
        {"left", "\x1b[D", Special(kScanLeft)},           {"left SS3", "\x1bOD", Special(kScanLeft)},
        {"right", "\x1b[C", Special(kScanRight)},         {"right SS3", "\x1bOC", Special(kScanRight)},
        {"home", "\x1b[H", Special(kScanHome)},           {"home vt", "\x1b[1~", Special(kScanHome)},
        {"home rxvt", "\x1b[7~", Special(kScanHome)},     {"home SS3", "\x1bOH", Special(kScanHome)},
        {"end ANSI-BBS", "\x1b[K", Special(kScanEnd)},    {"end", "\x1b[F", Special(kScanEnd)},
        {"end vt", "\x1b[4~", Special(kScanEnd)},         {"end rxvt", "\x1b[8~", Special(kScanEnd)},
        {"end SS3", "\x1bOF", Special(kScanEnd)},
        {"up", "\x1b[A", none},                           {"down SS3", "\x1bOB", none},
        {"f1", "\x1bOP", none},                           {"f9", "\x1b[20~", none},
        {"shift-up", "\x1b[1;2A", none},                  {"ctrl-right", "\x1b[1;5C", none},
        {"delete", "\x1b[3~", none},                      {"f1 console", "\x1b[[A", none},
        {"ESC [ M", "\x1b[M", none},
        {"DEL and LF as typed", "\x7f\n", "\x7f\n"},     {"NUL", std::string(1, '\0'), Special(0x03)},
        {"a bracket alone is an ordinary key", "[D", "[D"},
    };
    for (const Case& c : cases) {
        // Decode() makes a decoder with the default table, so its feed and tick are repeated here
        // with the caller's.
        KeyDecoder d = KeyDecoderFor(kCallerKeys);
        std::string keys;
        KeyDecoderFeed(d, c.bytes, 0, keys);
        KeyDecoderTick(d, 1000, keys);
        EXPECT_EQ(keys, c.keys) << c.name;
    }
}

TEST(KeyDecoder, EndOfInputFlushesWhatPends) {
    KeyDecoder d;
    std::string keys;
    KeyDecoderFeed(d, "a\x1b", 0, keys);
    // After the end of input no byte can complete the sequence, so the ESC is given at once,
    // without its 250 ms.
    KeyDecoderFlush(d, keys);
    EXPECT_EQ(keys, "a\x1b");
    EXPECT_EQ(KeyDecoderTimeoutMs(d, 0), -1);
}

// What terminals send besides keys, and keys of rxvt and of SS3 with
// parameters: each one key that does nothing, for both tables, whether it
// comes in one read, cut in two at any byte, or a byte at a time; the key
// after it is read as typed.
TEST(KeyDecoder, TerminalStringsAndAnswersAreOneKeyWithNoMeaning) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"OSC title, BEL", "\x1b]0;hello\x07"},
        {"OSC title, ST", "\x1b]2;kivra\x1b\\"},
        {"OSC past the bound", "\x1b]52;c;" + std::string(300, 'A') + "\x07"},
        {"DCS status answer", "\x1bP1$r0m\x1b\\"},
        {"DCS past the bound", "\x1bP" + std::string(500, 'q') + "\x1b\\"},
        {"APC", "\x1b_Gi=1;OK\x1b\\"},
        {"PM", "\x1b^private\x1b\\"},
        {"SOS", "\x1bXstring\x07"},
        {"DA1 answer", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
        {"DA2 answer", "\x1b[>41;354;0c"},
        {"DSR answer", "\x1b[0n"},
        {"cursor position answer", "\x1b[24;80R"},
        {"mode answer", "\x1b[?1;2$y"},
        {"rxvt Shift-Delete", "\x1b[3$"},
        {"rxvt Shift-Insert", "\x1b[2$"},
        {"rxvt Shift-End", "\x1b[8$"},
        {"rxvt Shift-F11", "\x1b[23$"},
        {"rxvt Ctrl-PgUp", "\x1b[5^"},
        {"rxvt Ctrl-Shift-Home", "\x1b[7@"},
        {"SS3 with parameters", "\x1bO1;2P"},
        {"SS3 with a modifier", "\x1bO5A"},
        {"SGR mouse press", "\x1b[<0;12;5M"},
        {"SGR mouse release", "\x1b[<0;12;5m"},
        {"focus out", "\x1b[O"},
        {"44 parameter bytes", "\x1b[" + std::string(44, '1') + "A"},
        {"600 parameter bytes", "\x1b[" + std::string(600, '2') + "~"},
    };
    const std::string want = Special(kScanNoMeaning) + "q";
    for (const KeyTable* table : {&kConsoleKeys, &kCallerKeys}) {
        for (const auto& [name, bytes] : cases) {
            SCOPED_TRACE(std::string(name) + (table == &kCallerKeys ? ", caller" : ", console"));
            const std::string all = bytes + "q";
            KeyDecoder once = KeyDecoderFor(*table);
            std::string keys;
            KeyDecoderFeed(once, all, 0, keys);
            EXPECT_EQ(keys, want);
            for (std::size_t cut = 1; cut < all.size(); ++cut) {
                KeyDecoder d = KeyDecoderFor(*table);
                std::string split;
                KeyDecoderFeed(d, std::string_view(all).substr(0, cut), 0, split);
                KeyDecoderTick(d, 200, split);
                KeyDecoderFeed(d, std::string_view(all).substr(cut), 240, split);
                ASSERT_EQ(split, want) << "cut after byte " << cut;
            }
            KeyDecoder slow = KeyDecoderFor(*table);
            std::string paced;
            long long now = 0;
            for (char c : all) KeyDecoderFeed(slow, std::string_view(&c, 1), now += 200, paced);
            EXPECT_EQ(paced, want) << "a byte every 200 ms";
        }
    }
}

// Sequences that end too soon, or are broken off: a sequence a terminal
// began is one key that does nothing; ESC and an introducer alone, or a
// string whose end does not come in time, are the keys a sysop typed.
TEST(KeyDecoder, CutOffAndBrokenSequences) {
    const std::string none = Special(kScanNoMeaning);
    const std::vector<Case> cases = {
        {"ESC P typed: the password", "\x1bP", "\x1bP"},
        {"ESC X typed", "\x1bX", "\x1bX"},
        {"ESC ] typed", "\x1b]", "\x1b]"},
        {"ESC O typed", "\x1bO", "\x1bO"},
        {"ESC [ typed", "\x1b[", "\x1b["},
        {"ESC P and a password typed", "\x1bPsecret\r", "\x1bPsecret\r"},
        {"a string that never ends is typed", "\x1b]0;t", "\x1b]0;t"},
        {"a bare ESC [ <", "\x1b[<", none},
        {"rxvt's Shift-Delete cut before its $", "\x1b[3", none},
        {"SS3 cut off", "\x1bO1;2", none},
        {"Linux console cut off", "\x1b[[", none},
        {"a CSI past the bound, never ended", "\x1b[" + std::string(300, '1'), none},
        {"a string past the bound, never ended", "\x1b]" + std::string(300, 'x'), none},
        {"a control byte breaks a CSI off", "\x1b[1\r", none + "\r"},
        {"an 8-bit byte breaks an SS3 off", "\x1bO1\xe9", none + "\xe9"},
        {"an ESC breaks a CSI off", "\x1b[1;\x1b[C", none + Special(kScanRight)},
        {"an ESC breaks a dropped CSI off", "\x1b[" + std::string(300, '1') + "\x1b[C",
         none + Special(kScanRight)},
        {"an ESC that is no ST inside a string", "\x1bP1\x1bq", "\x1bP1\x1bq"},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;

    // A string begun in time but ended late is the keys typed.
    KeyDecoder d;
    std::string keys;
    KeyDecoderFeed(d, "\x1b]0;", 0, keys);
    KeyDecoderFeed(d, "t\x07", 300, keys);
    KeyDecoderTick(d, 1000, keys);
    EXPECT_EQ(keys, "\x1b]0;t\x07");
}

// A sequence with no final byte, however long, holds no more than the
// bound, and the key after it is read normally.
TEST(KeyDecoder, EndlessSequenceHoldsNoMemoryAndTheNextKeyIsRead) {
    for (const std::string start : {"\x1b[", "\x1b]", "\x1bP"}) {
        SCOPED_TRACE(Shown(start));
        KeyDecoder d;
        std::string keys;
        long long now = 0;
        const std::string chunk(4096, start == "\x1b[" ? '1' : 'x');
        KeyDecoderFeed(d, start, now, keys);
        std::size_t sent = 0;
        while (sent < 200000) {
            KeyDecoderFeed(d, chunk, ++now, keys);
            sent += chunk.size();
            ASSERT_LE(d.pending.size(), kKeySequenceBound);
            ASSERT_LE(d.pending.capacity(), 2 * kKeySequenceBound);
        }
        EXPECT_EQ(keys, "");
        EXPECT_FALSE(KeyDecoderBetweenKeys(d));
        KeyDecoderFeed(d, "q", now + kKeyEscapeTimeoutMs, keys);
        EXPECT_EQ(keys, Special(kScanNoMeaning) + "q");
        EXPECT_TRUE(KeyDecoderBetweenKeys(d));
        EXPECT_EQ(KeyDecoderTimeoutMs(d, now), -1);
    }
}

}  // namespace
