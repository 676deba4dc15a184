// Reading the system's terminfo data through its own tools, and the manual's
// list of the keys that act. The escapes of infocmp's output are those of
// terminfo(5).
#include "tests/support/terminfo_keys.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace Terminfo {

namespace {

// Gathers the key strings that the system's terminfo tools print, sorts byte strings into shapes,
// and pulls key lists out of a manual's roff source. ReadKeyStrings runs one shell command through
// RunCommand, decodes each value with Unescape and merges equal strings. ShapeOf looks at the
// first two bytes and hands over to one of three scanners, which share WholeOrMore for the verdict
// at the end. ReadManualKeys finds the section and lends its open stream to ReadBlock. Nothing is
// kept between calls, and both readers report failure in the error field of their result.
constexpr char kEsc = 0x1b;

bool RunCommand(const std::string& command, std::string& output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // Success means the shell exited with status 0; on failure output may still hold what was read
    // before.
    return pclose(pipe) == 0;
}

int OctalDigit(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

// A string capability's value as infocmp writes it, to its bytes.
std::string Unescape(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '^' && i + 1 < value.size()) {
            char x = value[++i];
            // Control notation keeps the low five bits: ^H is 0x48 & 0x1f = 8. DEL has no such
            // form, so ^? is singled out.
            out += x == '?' ? '\x7f' : static_cast<char>(x & 0x1f);
            continue;
        }
        if (c != '\\' || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        char e = value[++i];
        switch (e) {
            case 'E': case 'e': out += kEsc; break;
            case 'n': case 'l': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 's': out += ' '; break;
            case 'a': out += '\a'; break;
            default:
                if (OctalDigit(e) >= 0) {
                    int v = 0, digits = 0;
                    // Steps back so that the loop reads e again as the first digit. At most three
                    // digits are taken: \033 gives 27, and in \1234 the 4 stays as text.
                    --i;
                    while (digits < 3 && i + 1 < value.size() && OctalDigit(value[i + 1]) >= 0) {
                        v = v * 8 + OctalDigit(value[++i]);
                        ++digits;
                    }
                    // A NUL cannot stand in a compiled string: \0 is 0200.
                    out += static_cast<char>(v == 0 ? 0x80 : v);
                } else {
                    out += e;  // \^ \\ \, \: and the like stand for themselves
                }
        }
    }
    return out;
}

// The unsigned parameters turn a byte above 0x7f into 128 to 255, so it falls outside the ranges
// tested here instead of comparing as negative.
bool In(unsigned char c, unsigned char first, unsigned char last) { return c >= first && c <= last; }

// After a whole sequence ending at end (one past its last byte).
Shape WholeOrMore(const std::string& b, std::size_t end) {
    return end == b.size() ? Shape::Whole : Shape::MoreAfter;
}

// ShapeOf has already matched ESC [, so the scan starts at index 2. ESC [ 1 5 ~ passes both digits
// and ends at ~, index 4, giving end = 5, the size: Whole.
Shape CsiShape(const std::string& b) {
    std::size_t i = 2;
    // Must come before the loop: [ is itself in the final range 0x40 to 0x7e, so ESC [ [ A would
    // otherwise end at the second bracket and count as MoreAfter.
    if (i < b.size() && b[i] == '[') {  // the Linux console's ESC [ [ x
        if (i + 1 >= b.size()) return Shape::NoEnd;
        if (!In(b[i + 1], 0x40, 0x7e)) return Shape::NotAllowed;
        return WholeOrMore(b, i + 2);
    }
    bool digitsOnly = true;
    for (; i < b.size(); ++i) {
        unsigned char c = b[i];
        if (In(c, 0x40, 0x7e)) return WholeOrMore(b, i + 1);
        // A $ is normally an intermediate byte that the scan passes over. It ends the sequence
        // only straight after one or more digits, as in ESC [ 2 3 $.
        if (c == '$' && digitsOnly && i > 2) return WholeOrMore(b, i + 1);  // rxvt
        if (!In(c, 0x20, 0x3f)) return Shape::NotAllowed;
        if (!In(c, '0', '9')) digitsOnly = false;
    }
    return Shape::NoEnd;
}

// Allows parameter bytes before the final one, so ESC O 5 C is whole; unlike in CsiShape, a byte
// from 0x20 to 0x2f is refused.
Shape Ss3Shape(const std::string& b) {
    for (std::size_t i = 2; i < b.size(); ++i) {
        unsigned char c = b[i];
        if (In(c, 0x40, 0x7e)) return WholeOrMore(b, i + 1);
        if (!In(c, 0x30, 0x3f)) return Shape::NotAllowed;
    }
    return Shape::NoEnd;
}

Shape StringShape(const std::string& b) {
    for (std::size_t i = 2; i < b.size(); ++i) {
        if (b[i] == '\a') return WholeOrMore(b, i + 1);
        // The text of a string may hold other bytes freely; an ESC inside must begin the
        // terminator ESC \. One standing last is an unfinished terminator, hence NoEnd.
        if (b[i] != kEsc) continue;
        if (i + 1 >= b.size()) return Shape::NoEnd;
        if (b[i + 1] != '\\') return Shape::NotAllowed;
        return WholeOrMore(b, i + 2);
    }
    return Shape::NoEnd;
}

// "Left" and the like, then the forms on the next line: ESC [D, ESC OD.
void ReadBlock(std::istream& in, std::map<std::string, std::string>& keys) {
    std::string line, name;
    // Consumes the stream through the closing .RE, so ReadManualKeys carries on with the line
    // after the block.
    while (std::getline(in, line) && line != ".RE") {
        if (line == ".TP") {
            std::getline(in, name);
            continue;
        }
        if (name.empty()) continue;
        std::stringstream forms(line);
        std::string form;
        while (std::getline(forms, form, ',')) {
            std::string bytes;
            std::size_t at = form.find("ESC");
            if (at == std::string::npos) continue;
            bytes += kEsc;
            // Skips the three letters of ESC and drops the blanks, so "ESC [D" becomes the bytes
            // 1b 5b 44. A sequence listed twice keeps the later name.
            for (char c : form.substr(at + 3))
                if (c != ' ') bytes += c;
            keys[bytes] = name;
        }
    }
}

}  // namespace

// One shell reads every description toe lists, each after a line that
// names it; infocmp prints the capabilities one a line.
constexpr const char* kReadAll =
    "for t in $(toe -a | cut -f1 | sort -u); do echo \"=== $t\"; infocmp -1 -x \"$t\"; done"
    " 2>/dev/null; exit 0";

KeyData ReadKeyStrings() {
    KeyData data;
    std::string source;
    // The command ends in exit 0, so a missing toe does not fail here; it shows up below as a
    // count of zero terminals.
    if (!RunCommand(kReadAll, source)) {
        data.error = "toe and infocmp could not read the terminfo data (ncurses-bin)";
        return data;
    }
    // Maps the bytes to an index into data.keys; an index stays valid when push_back moves the
    // vector's elements.
    std::map<std::string, std::size_t> seen;
    std::string name, line;
    std::stringstream lines(source);
    while (std::getline(lines, line)) {
        if (line.rfind("=== ", 0) == 0) {
            name = line.substr(4);
            ++data.terminals;
            continue;
        }
        // "\tkcub1=\EOD," : a string capability of a key.
        if (line.size() < 4 || line[0] != '\t' || line[1] != 'k' || line.back() != ',') continue;
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string cap = line.substr(1, eq - 1);
        // Leaves out the = and the closing comma. In the line above, eq is 6 and the size 12, so
        // 12 - 6 - 2 = 4 characters remain: \EOD.
        std::string bytes = Unescape(line.substr(eq + 1, line.size() - eq - 2));
        // emplace leaves an existing entry alone, so terminal and capability stay those of the
        // first meeting while uses grows.
        auto [at, fresh] = seen.emplace(bytes, data.keys.size());
        if (fresh) data.keys.push_back({bytes, name, cap, 0});
        ++data.keys[at->second].uses;
    }
    if (data.terminals == 0) data.error = "toe listed no terminal description";
    return data;
}

Shape ShapeOf(const std::string& b) {
    // The size test guards b[1]. An empty string or a lone ESC is therefore OtherStart, while ESC
    // [ alone reaches CsiShape and is NoEnd.
    if (b.size() < 2 || b[0] != kEsc) return Shape::OtherStart;
    switch (b[1]) {
        case '[': return CsiShape(b);
        case 'O': return Ss3Shape(b);
        case ']': case 'P': case '_': case '^': case 'X': return StringShape(b);
        default: return Shape::OtherStart;
    }
}

const char* ShapeName(Shape shape) {
    switch (shape) {
        case Shape::Whole: return "one whole sequence";
        case Shape::OtherStart: return "no ESC [, ESC O or string introducer at its start";
        case Shape::NoEnd: return "no end: an introducer alone or no final byte";
        case Shape::NotAllowed: return "a byte the grammar does not allow inside";
        case Shape::MoreAfter: return "a whole sequence and more bytes after it";
    }
    return "?";
}

std::string Printable(const std::string& bytes) {
    std::string out;
    // Reading as unsigned char makes 0x80 print as \x80; a negative char would widen to more hex
    // digits than the buffer holds.
    for (unsigned char c : bytes) {
        if (c == 0x1b) {
            out += "ESC ";
        } else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

ManualKeys ReadManualKeys(const std::string& manualPath) {
    ManualKeys keys;
    std::ifstream in(manualPath);
    std::string line;
    bool inSection = false;
    int blocks = 0;
    while (std::getline(in, line)) {
        if (line.rfind(".SS ", 0) == 0 || line.rfind(".SH ", 0) == 0) {
            if (inSection) break;
            inSection = line == ".SS The caller's keys";
            continue;
        }
        if (!inSection || line != ".RS") continue;
        // The first .RS block of the section fills caller; later ones go into console.
        ReadBlock(in, blocks++ == 0 ? keys.caller : keys.console);
    }
    // A manual that cannot be opened also ends here, since the loop never runs and both maps stay
    // empty.
    if (keys.caller.empty() || keys.console.empty())
        keys.error = "no lists of keys in \"The caller's keys\" of " + manualPath;
    return keys;
}

}  // namespace Terminfo
