// A small model of a screen that understands exactly the sequences the door
// writes (cursor placing, colours, erase to the end of the line, clear,
// cursor forward) and nothing else. The fuzz targets draw each side's bytes
// on one and learn where every character landed; whatever the model cannot
// place (another escape sequence, a control byte, a character beyond the
// last column) is a fault, named in fault, since a real terminal would have
// acted on it in some way of its own.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace FuzzScreen {

constexpr int kColumns = 80, kRows = 25;

struct Screen {
    unsigned char cells[kRows][kColumns];
    int column = 1, row = 1;
    char cursorFinal = 'f';   // 'H' on the console, 'f' on the caller's line
    std::string fault;
    Screen() { std::memset(cells, ' ', sizeof cells); }
};

inline void Fault(Screen& s, const std::string& what) {
    if (s.fault.empty()) s.fault = what;
}

inline void Put(Screen& s, unsigned char c) {
    if (s.column < 1 || s.column > kColumns || s.row < 1 || s.row > kRows) {
        Fault(s, "a character outside the screen at column " + std::to_string(s.column) +
                     ", row " + std::to_string(s.row));
        return;
    }
    s.cells[s.row - 1][s.column - 1] = c;
    ++s.column;
}

// ESC [ parameters final; gives how many bytes the sequence took.
inline std::size_t Sequence(Screen& s, std::string_view b) {
    if (b.size() < 2 || b[1] != '[') {
        Fault(s, "an escape sequence that is no CSI");
        return 1;
    }
    std::size_t i = 2;
    int params[2] = {-1, -1};
    int count = 0;
    while (i < b.size() && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';')) {
        if (b[i] == ';') {
            if (++count > 1) break;
        } else {
            int& p = params[count];
            p = (p < 0 ? 0 : p) * 10 + (b[i] - '0');
            if (p > 1000) p = 1000;
        }
        ++i;
    }
    if (i >= b.size()) {
        Fault(s, "an escape sequence cut off");
        return b.size();
    }
    char final = b[i];
    if (final == s.cursorFinal) {
        s.row = params[0] < 0 ? 1 : params[0];
        s.column = params[1] < 0 ? 1 : params[1];
    } else if (final == 'm') {
        // A colour: the model keeps characters only.
    } else if (final == 'K' && params[0] < 0) {
        for (int c = s.column; c <= kColumns; ++c)
            if (s.row >= 1 && s.row <= kRows && c >= 1) s.cells[s.row - 1][c - 1] = ' ';
    } else if (final == 'J' && params[0] == 2) {
        std::memset(s.cells, ' ', sizeof s.cells);
    } else if (final == 'C' && params[0] > 0) {
        s.column += params[0];
    } else {
        Fault(s, std::string("an escape sequence ending in '") + final + "'");
    }
    return i + 1;
}

inline void Feed(Screen& s, std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1b) {
            i += Sequence(s, bytes.substr(i));
            continue;
        }
        if (c == '\r')
            s.column = 1;
        else if (c == '\n')
            ++s.row;
        else if (c == '\b')
            --s.column;
        else if (c < 32 || c == 127)
            Fault(s, "control byte " + std::to_string(c));
        else
            Put(s, c);
        ++i;
    }
}

inline std::string Text(const Screen& s, int column, int row, int length) {
    return std::string(reinterpret_cast<const char*>(&s.cells[row - 1][column - 1]),
                       static_cast<std::size_t>(length));
}

}  // namespace FuzzScreen
