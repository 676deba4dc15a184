// The telnet decoder and encoder: commands and option talk out of the data,
// the line ends, byte 255 both ways, and the answers to option requests.
#include "platform/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Platform;

namespace {

// Feeds byte strings built by B to TelnetDecode, TelnetEncode and TelnetStart and compares the
// data and the reply bytes that come back. Decode wraps the decoder and hands out both results of
// one call, while the caller keeps the TelnetState. A test therefore chooses between a new state
// for each case and one state carried through a whole exchange, where the order of the requests
// decides the answers.
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    // Appending byte by byte keeps zeros, which a C string would end at, and the cast lets values
    // such as 255 stand as plain ints in the lists.
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr int ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31, LINEMODE = 34, BINARY = 0;

struct Decoded {
    std::string data, reply;
};

// Data and reply start empty on each call, so a test sees only what this input caused; what the
// decoder remembers between calls lives in s.
Decoded Decode(TelnetState& s, const std::string& in) {
    Decoded d;
    TelnetDecode(s, in, d.data, d.reply);
    return d;
}

TEST(Telnet, DataComesThroughWithoutCommands) {
    struct Case {
        const char* name;
        std::string in, data;
    } const cases[] = {
        {"plain", "abc", "abc"},
        {"IAC IAC is 255", B({'a', IAC, IAC, 'b'}), B({'a', 255, 'b'})},
        {"NOP and GA", B({'a', IAC, 241, IAC, 249, 'b'}), "ab"},
        {"CR NUL", B({'\r', 0, 'x'}), "\rx"},
        {"CR LF", "\r\nx", "\rx"},
        {"CR CR", "\r\r", "\r\r"},
        {"bare LF", "\n", "\n"},
        {"NUL alone", B({'a', 0}), B({'a', 0})},
        {"subnegotiation", B({'a', IAC, SB, TTYPE, 0, 'x', 't', 'e', 'r', 'm', IAC, SE, 'b'}), "ab"},
        {"IAC IAC inside SB", B({IAC, SB, NAWS, 0, IAC, IAC, 0, 25, IAC, SE, 'z'}), "z"},
        {"SB cut by a command", B({IAC, SB, NAWS, 0, IAC, WONT, TTYPE, 'q'}), "q"},
        {"escape sequence", "\x1b[D", "\x1b[D"},
        {"8-bit data", B({0xc9, 0xcd}), B({0xc9, 0xcd})},
    };
    for (const auto& c : cases) {
        // A new state for each case keeps a command or subnegotiation left open by one input from
        // swallowing the start of the next.
        TelnetState s;
        EXPECT_EQ(Decode(s, c.in).data, c.data) << c.name;
    }
}

TEST(Telnet, CommandsCutAcrossReads) {
    TelnetState s;
    std::string all = B({'a', IAC, SB, TTYPE, 0, 'v', 't', IAC, SE, IAC, IAC, '\r', 0, 'b', IAC, DO,
                         ECHO, 'c'});
    std::string data, reply;
    // Each of the 18 bytes arrives as a read of its own, so every command and the CR NUL pair is
    // cut. Both strings gather over all the calls, which works only because the decoder appends to
    // them.
    for (char c : all) TelnetDecode(s, std::string(1, c), data, reply);
    EXPECT_EQ(data, B({'a', 255, '\r', 'b', 'c'}));
    EXPECT_EQ(reply, B({IAC, WILL, ECHO}));
}

TEST(Telnet, StartOffersEchoAndSuppressGoAhead) {
    TelnetState s;
    std::string reply;
    TelnetStart(s, reply);
    // The offers count as pending: the DO ECHO that follows is taken as agreement, whereas on a
    // new state the same bytes draw a WILL ECHO.
    EXPECT_EQ(reply, B({IAC, WILL, ECHO, IAC, WILL, SGA}));
    // The client agrees: no further answer, so no loop.
    Decoded d = Decode(s, B({IAC, DO, ECHO, IAC, DO, SGA}));
    EXPECT_EQ(d.reply, "");
    // Asked again: already so, not acknowledged.
    EXPECT_EQ(Decode(s, B({IAC, DO, ECHO})).reply, "");
}

TEST(Telnet, AnswersToTheCallersRequests) {
    struct Case {
        const char* name;
        std::string in, reply;
    } const cases[] = {
        {"DO ECHO", B({IAC, DO, ECHO}), B({IAC, WILL, ECHO})},
        {"DO SGA", B({IAC, DO, SGA}), B({IAC, WILL, SGA})},
        {"DO BINARY refused", B({IAC, DO, BINARY}), B({IAC, WONT, BINARY})},
        {"DO LINEMODE refused", B({IAC, DO, LINEMODE}), B({IAC, WONT, LINEMODE})},
        {"WILL TTYPE refused", B({IAC, WILL, TTYPE}), B({IAC, DONT, TTYPE})},
        {"WILL NAWS refused", B({IAC, WILL, NAWS}), B({IAC, DONT, NAWS})},
        {"WILL ECHO refused", B({IAC, WILL, ECHO}), B({IAC, DONT, ECHO})},
        {"WILL SGA taken", B({IAC, WILL, SGA}), B({IAC, DO, SGA})},
        {"WONT of an option that is off", B({IAC, WONT, TTYPE}), ""},
        {"DONT of an option that is off", B({IAC, DONT, BINARY}), ""},
    };
    for (const auto& c : cases) {
        // Every option is off in a new state, which is why the WONT and DONT cases expect silence.
        TelnetState s;
        EXPECT_EQ(Decode(s, c.in).reply, c.reply) << c.name;
    }
}

TEST(Telnet, NoNegotiationLoops) {
    // One state runs through the whole test, so each expectation depends on the requests before
    // it.
    TelnetState s;
    std::string reply;
    TelnetStart(s, reply);
    // The client refuses the door's offer: accepted silently.
    EXPECT_EQ(Decode(s, B({IAC, DONT, ECHO})).reply, "");
    // Asks for it later: granted once.
    EXPECT_EQ(Decode(s, B({IAC, DO, ECHO})).reply, B({IAC, WILL, ECHO}));
    // Turns it off: one WONT, then silence for a repeat.
    EXPECT_EQ(Decode(s, B({IAC, DONT, ECHO})).reply, B({IAC, WONT, ECHO}));
    EXPECT_EQ(Decode(s, B({IAC, DONT, ECHO})).reply, "");
    // The caller's SGA on, then off: one DO, one DONT, then silence.
    EXPECT_EQ(Decode(s, B({IAC, WILL, SGA})).reply, B({IAC, DO, SGA}));
    EXPECT_EQ(Decode(s, B({IAC, WILL, SGA})).reply, "");
    EXPECT_EQ(Decode(s, B({IAC, WONT, SGA})).reply, B({IAC, DONT, SGA}));
    EXPECT_EQ(Decode(s, B({IAC, WONT, SGA})).reply, "");
}

TEST(Telnet, EncodeDoublesByte255Only) {
    std::string out;
    TelnetEncode(B({'A', 255, 0, 13, 10, 17, 19, 254, 255}), out);
    // Nine bytes become eleven: only the two 255s are doubled, and the zero, CR, LF and 254 pass
    // unchanged.
    EXPECT_EQ(out, B({'A', 255, 255, 0, 13, 10, 17, 19, 254, 255, 255}));
}

}  // namespace
