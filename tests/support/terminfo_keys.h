// The key strings of the system's terminfo data, for the tests of key
// reading: every terminal description the system's terminfo tools list
// (toe, infocmp; Debian's ncurses-base and ncurses-term), every string
// capability of a key (a name beginning with "k", the key_* capabilities and
// the extended ones such as kLFT5), and the shape of each string by the
// grammar terminals follow. Also the keys the manual names as acting.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Terminfo {

// One distinct key string and where it was first met.
struct KeyString {
    std::string bytes;
    std::string terminal;    // the first description that has it
    std::string capability;  // its name there
    int uses = 0;            // how many (description, capability) pairs have it
};

struct KeyData {
    int terminals = 0;             // descriptions read
    std::vector<KeyString> keys;   // distinct strings, in the order met
    std::string error;             // empty when the data could be read
};

// Reads every description toe lists through infocmp.
KeyData ReadKeyStrings();

// What a key string is to the grammar of terminals' sequences.
enum class Shape {
    Whole,          // one CSI, SS3 or string (ended by ST or BEL), nothing after
    OtherStart,     // begins with no ESC "[", ESC "O" or string introducer
    NoEnd,          // begins so, but has no end: an introducer alone, no final byte
    NotAllowed,     // a byte the grammar does not allow inside (a control byte)
    MoreAfter,      // one whole sequence and then more bytes
};
Shape ShapeOf(const std::string& bytes);
const char* ShapeName(Shape shape);

// A key string as the manual writes it: ESC [1~ for "\x1b[1~".
std::string Printable(const std::string& bytes);

// The keys that act, as the manual's "The caller's keys" names them: for
// the caller and for the console, each sequence and the key it is ("Left",
// "Right", "Home", "End").
struct ManualKeys {
    std::map<std::string, std::string> caller;
    std::map<std::string, std::string> console;
    std::string error;
};
ManualKeys ReadManualKeys(const std::string& manualPath);

}  // namespace Terminfo
