// The scripted console behind SetupFake: a key queue, a cell screen fed by
// a small ANSI interpreter, and counters of bells and sleeps.
#include "tests/setup/fake_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string_view>

#include "setup/console.h"

namespace SetupFake {

namespace {

// Type turns a row into one queue entry: {13} for Enter, but {0, 72} for Up, because an extended
// key reaches the reader as a 0 and then its scan code.
struct NamedKey {
    const char* name;
    int first;    // 0 for an extended key
    int scan;
};

const NamedKey kNamedKeys[] = {
    {"Enter", 13, 0}, {"Bs", 8, 0},     {"Esc", 27, 0},   {"Up", 0, 72},
    {"Down", 0, 80},  {"Left", 0, 75},  {"Right", 0, 77}, {"Home", 0, 71},
    {"End", 0, 79},   {"Ins", 0, 82},   {"Del", 0, 83},   {"F1", 0, 59},
};

// The one state behind the whole fake: Type fills the key queue, the Fake functions that setup
// calls consume it and draw, and the accessors at the end only read. Install replaces it whole, so
// nothing carries over from an earlier run.
struct State {
    int columns = 80, rows = 25;
    std::deque<std::vector<int>> keys;   // one entry per key press
    std::vector<int> pending;            // the scan code still to give
    bool ranOut = false;
    int keysRead = 0;
    // Stays -1 until the first sleep.
    int keysReadBeforeSleep = -1;
    int bells = 0;
    std::vector<int> sleeps;
    std::string output;
    std::vector<std::string> cells;
    // Both count from 1; col may stand at columns + 1 after the last cell of a row is filled.
    int col = 1, row = 1;
    // The leading blank marks a sequence as open before any parameter has come, since an empty
    // string means none is.
    std::string escape;                  // " " and the parameters of an ESC [ sequence
};

State s;

void ClearCells() { s.cells.assign(static_cast<std::size_t>(s.rows), std::string(s.columns, ' ')); }

// The column is kept. On the bottom row the cursor stays and the screen scrolls: the top row is
// lost and a blank one comes in below.
void LineFeed() {
    if (s.row < s.rows) {
        ++s.row;
        return;
    }
    s.cells.erase(s.cells.begin());
    s.cells.push_back(std::string(s.columns, ' '));
}

// Takes the parameters with their final byte. On an 80 by 25 screen "30;100H" is clamped to row
// 25, column 80, so the cursor never leaves the cells. Colours ('m') leave no trace in the cells;
// tests find them in Output.
void Control(const std::string& seq) {
    char final = seq.back();
    std::string params = seq.substr(0, seq.size() - 1);
    if (final == 'H') {
        std::size_t semi = params.find(';');
        int r = semi == std::string::npos ? 1 : std::atoi(params.substr(0, semi).c_str());
        int c = semi == std::string::npos ? 1 : std::atoi(params.substr(semi + 1).c_str());
        s.row = std::clamp(r, 1, s.rows);
        s.col = std::clamp(c, 1, s.columns);
    } else if (final == 'J' && params == "2") {
        ClearCells();
    } else if (final != 'm') {
        ADD_FAILURE() << "setup sent an unexpected sequence ESC [" << seq;
    }
}

void Draw(unsigned char c) {
    if (!s.escape.empty()) {
        s.escape += static_cast<char>(c);
        // Digits and ';' lie below 0x40, so they are collected until a final byte closes the
        // sequence.
        if (s.escape.size() > 1 && c >= 0x40 && c <= 0x7e) {
            Control(s.escape.substr(1));
            s.escape.clear();
        }
        return;
    }
    switch (c) {
        case 7: ++s.bells; return;
        case '\r': s.col = 1; return;
        case '\n': LineFeed(); return;
        default: break;
    }
    // After 80 characters col is 81 and the row is unchanged, so a following "\r\n" moves down one
    // row, not two.
    if (s.col > s.columns) {   // the terminal wraps only when the next character comes
        s.col = 1;
        LineFeed();
    }
    s.cells[static_cast<std::size_t>(s.row - 1)][static_cast<std::size_t>(s.col - 1)] =
        static_cast<char>(c);
    ++s.col;
}

// ESC and '[' must come in the same write; the rest of a sequence may follow in a later one, as
// the open sequence is kept in the state.
void FakeWrite(std::string_view bytes) {
    s.output += bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // setup sends only ESC [ sequences; the '[' is skipped and the
        // sequence collected up to its final byte.
        if (bytes[i] == 27) {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
                ADD_FAILURE() << "ESC without [ in setup's output";
                continue;
            }
            s.escape.assign(1, ' ');
            ++i;
            continue;
        }
        Draw(static_cast<unsigned char>(bytes[i]));
    }
}

int FakeReadKey() {
    // The second half of an extended key goes out before the next press and is not counted as a
    // press itself.
    if (!s.pending.empty()) {
        int code = s.pending.front();
        s.pending.erase(s.pending.begin());
        return code;
    }
    ++s.keysRead;
    // An empty queue answers 0 now and 72 on the next read, which is Up.
    if (s.keys.empty()) {
        s.ranOut = true;
        s.pending = {72};
        return 0;
    }
    std::vector<int> key = s.keys.front();
    s.keys.pop_front();
    s.pending.assign(key.begin() + 1, key.end());
    return key.front();
}

void FakeSleep(int ms) {
    // Only the first sleep records the count; later ones just add their length.
    if (s.sleeps.empty()) s.keysReadBeforeSleep = s.keysRead;
    s.sleeps.push_back(ms);
}

void FakeSize(int& columns, int& rows) {
    columns = s.columns;
    rows = s.rows;
}

}  // namespace

// Call this before Type, as it empties the key queue. The size is set before ClearCells, which
// builds the cells from it.
void Install(int columns, int rows) {
    s = State{};
    s.columns = columns;
    s.rows = rows;
    ClearCells();
    Setup::SetConsole({FakeWrite, FakeReadKey, FakeSleep, FakeSize, nullptr});
}

void Type(const std::string& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != '{') {
            // The cast keeps bytes from 0x80 up positive as key codes.
            s.keys.push_back({static_cast<unsigned char>(keys[i])});
            continue;
        }
        std::size_t close = keys.find('}', i);
        ASSERT_NE(close, std::string::npos) << "unclosed key name in " << keys;
        std::string name = keys.substr(i + 1, close - i - 1);
        i = close;
        int times = 1;
        // "80*Right" gives times 80 and the name "Right"; without a star the key is queued once.
        if (std::size_t star = name.find('*'); star != std::string::npos) {
            times = std::atoi(name.substr(0, star).c_str());
            name = name.substr(star + 1);
        }
        const NamedKey* found = nullptr;
        for (const NamedKey& k : kNamedKeys)
            if (name == k.name) found = &k;
        ASSERT_NE(found, nullptr) << "unknown key {" << name << "}";
        for (int t = 0; t < times; ++t) {
            if (found->first == 0)
                s.keys.push_back({0, found->scan});
            else
                s.keys.push_back({found->first});
        }
    }
}

// An extended key whose scan code is still to be read has already left the queue and is not
// counted.
int KeysLeft() { return static_cast<int>(s.keys.size()); }
bool RanOut() { return s.ranOut; }
int Bells() { return s.bells; }
const std::vector<int>& Sleeps() { return s.sleeps; }
int KeysReadBeforeFirstSleep() { return s.keysReadBeforeSleep; }
const std::string& Output() { return s.output; }

// The row must be on the screen, and a length past the right edge gives only what the row still
// holds.
std::string Text(int column, int row, int length) {
    return s.cells[static_cast<std::size_t>(row - 1)].substr(static_cast<std::size_t>(column - 1),
                                                            static_cast<std::size_t>(length));
}

std::string Row(int row) {
    std::string text = s.cells[static_cast<std::size_t>(row - 1)];
    // On a blank row the search gives npos, and adding 1 wraps it to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

void Cursor(int& column, int& row) {
    column = s.col;
    row = s.row;
}

}  // namespace SetupFake
