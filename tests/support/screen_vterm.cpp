// Screens drawn by libvterm. A code page 437 side is turned into UTF-8 before
// libvterm sees it, so that bytes 128 to 159 are box and letter characters,
// as on a PC, not the C1 controls a UTF-8 or Latin-1 terminal would take
// them for. The table is our own, kept apart from the door's, so that a
// wrong entry on either side shows up as a failed comparison.
#include "tests/support/screen_vterm.h"

#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace E2e {

namespace {

// Code page 437, bytes 128 to 255.
const std::uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool Cell(const Screen& s, int column, int row, VTermScreenCell& cell) {
    if (column < 1 || column > s.columns || row < 1 || row > s.rows) return false;
    VTermPos pos{row - 1, column - 1};
    return vterm_screen_get_cell(s.screen, pos, &cell) != 0;
}

int ColourIndex(const VTermColor& colour, bool isDefault) {
    if (isDefault) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return -2;   // a direct RGB colour: the door never sends one
}

}  // namespace

Screen::~Screen() {
    if (vt) vterm_free(vt);
}

void ScreenOpen(Screen& s, Charset charset, int columns, int rows) {
    s.vt = vterm_new(rows, columns);
    s.charset = charset;
    s.columns = columns;
    s.rows = rows;
    vterm_set_utf8(s.vt, 1);
    s.screen = vterm_obtain_screen(s.vt);
    // Programs that take the terminal's second screen (setup) give the
    // first back as they found it: the test sees both, as a terminal shows.
    vterm_screen_enable_altscreen(s.screen, 1);
    vterm_screen_reset(s.screen, 1);
}

std::string Cp437ToUtf8(unsigned char byte) {
    std::string out;
    AppendUtf8(out, byte < 128 ? byte : kCp437High[byte - 128]);
    return out;
}

std::string Cp437TextToUtf8(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) AppendUtf8(out, c < 128 ? c : kCp437High[c - 128]);
    return out;
}

namespace {

void Feed(Screen& s, std::string_view bytes) {
    if (s.charset == Charset::Cp437) {
        std::string text = Cp437TextToUtf8(bytes);
        vterm_input_write(s.vt, text.data(), text.size());
    } else {
        vterm_input_write(s.vt, bytes.data(), bytes.size());
    }
}

// The sequences an ANSI-BBS terminal reads its own way. Each is found
// among the fresh bytes, also when it began in an earlier piece: libvterm
// has then seen its first bytes, and the ESC of whatever it is fed next
// drops them.
enum class BbsAction { HomeAfterClear, SaveCursor, RestoreCursor };
struct BbsSequence {
    std::string_view bytes;
    BbsAction action;
};
const BbsSequence kBbsSequences[] = {
    {"\x1b[2J", BbsAction::HomeAfterClear},
    {"\x1b[s", BbsAction::SaveCursor},
    {"\x1b[u", BbsAction::RestoreCursor},
};

bool BbsSequenceOn(const Screen& s, BbsAction action) {
    return action == BbsAction::HomeAfterClear ? s.homeOnClear : s.ansiSysCursorSave;
}

// The next sequence of the table that ends after from, or nullptr.
const BbsSequence* NextBbsSequence(const Screen& s, std::string_view all, std::size_t from,
                                   std::size_t& at) {
    const BbsSequence* first = nullptr;
    for (const BbsSequence& q : kBbsSequences) {
        if (!BbsSequenceOn(s, q.action)) continue;
        std::size_t search = from >= q.bytes.size() - 1 ? from - (q.bytes.size() - 1) : 0;
        std::size_t found = all.find(q.bytes, search);
        if (found == std::string_view::npos) continue;
        if (!first || found < at) {
            first = &q;
            at = found;
        }
    }
    return first;
}

void Act(Screen& s, BbsAction action) {
    char move[32];
    switch (action) {
        case BbsAction::HomeAfterClear: vterm_input_write(s.vt, "\x1b[H", 3); break;
        case BbsAction::SaveCursor: ScreenCursor(s, s.savedColumn, s.savedRow); break;
        case BbsAction::RestoreCursor:
            std::snprintf(move, sizeof move, "\x1b[%d;%dH", s.savedRow, s.savedColumn);
            vterm_input_write(s.vt, move, std::strlen(move));
            break;
    }
}

}  // namespace

void ScreenSync(Screen& s, std::string_view all) {
    if (s.fed >= all.size()) return;
    std::size_t from = s.fed;
    s.fed = all.size();
    std::size_t at = 0;
    while (const BbsSequence* q = NextBbsSequence(s, all, from, at)) {
        std::size_t end = at + q->bytes.size();
        // A clear is drawn, then homed; the cursor pair is the terminal's
        // alone and never reaches libvterm.
        if (q->action == BbsAction::HomeAfterClear)
            Feed(s, all.substr(from, end - from));
        else if (at > from)
            Feed(s, all.substr(from, at - from));
        Act(s, q->action);
        from = end;
    }
    Feed(s, all.substr(from));
    // Answers the terminal would send back (to status queries) are kept
    // for the session to send only when the test asks for them; otherwise
    // dropped, so the buffer never fills.
    char sink[256];
    for (std::size_t n; (n = vterm_output_read(s.vt, sink, sizeof sink)) > 0;)
        if (s.answers) s.replies.append(sink, n);
}

std::string ScreenText(const Screen& s, int column, int row, int length) {
    std::string out;
    for (int c = column; c < column + length; ++c) {
        VTermScreenCell cell;
        if (!Cell(s, c, row, cell) || cell.chars[0] == 0) {
            out += ' ';
            continue;
        }
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
            AppendUtf8(out, cell.chars[i]);
    }
    return out;
}

std::string ScreenRow(const Screen& s, int row) {
    std::string text = ScreenText(s, 1, row, s.columns);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

bool ScreenBlank(const Screen& s) {
    for (int row = 1; row <= s.rows; ++row)
        if (!ScreenRow(s, row).empty()) return false;
    return true;
}

CellStyle ScreenCellStyle(const Screen& s, int column, int row) {
    CellStyle style;
    VTermScreenCell cell;
    if (!Cell(s, column, row, cell)) return style;
    style.foreground = ColourIndex(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
    style.background = ColourIndex(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
    style.bold = cell.attrs.bold;
    return style;
}

void ScreenCursor(const Screen& s, int& column, int& row) {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(s.vt), &pos);
    column = pos.col + 1;
    row = pos.row + 1;
}

std::string ScreenDump(const Screen& s) {
    std::string out;
    char label[64];
    for (int row = 1; row <= s.rows; ++row) {
        std::snprintf(label, sizeof label, "%2d|", row);
        out += label;
        out += ScreenRow(s, row);
        out += '\n';
    }
    int column = 0, row = 0;
    ScreenCursor(s, column, row);
    std::snprintf(label, sizeof label, "cursor at %d,%d\n", column, row);
    out += label;
    return out;
}

}  // namespace E2e
