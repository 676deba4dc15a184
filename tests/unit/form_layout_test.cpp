// The form as the caller receives it, byte for byte. The expected rows are
// built here from their pieces (start column, colour role, content) as the
// form's layout lists them, independently of the door's own table; the start
// columns are checked against the widths, so a piece that is one column off
// in this table fails too.
#include <string>
#include <vector>

#include "door/form/form.h"
#include "tests/unit/form_test_support.h"

namespace {

using namespace FormTest;

enum Role { B, K, T, V };   // border, command key, text, value

// Bytes and columns are kept apart because an escape sequence moves the cursor by another amount
// than its length. Sk(13), for one, is the five bytes ESC [ 1 3 C but counts as 13 columns.
struct Part {
    std::string bytes;
    int columns;
};
Part Txt(const std::string& s) { return {s, static_cast<int>(s.size())}; }
// Takes the code as an int so that the line-drawing codes above 127 can be written in decimal.
// Where char is signed the value turns negative, yet the byte is the same: 196 is sent as 0xC4.
Part Ch(int code, int n = 1) { return {std::string(static_cast<std::size_t>(n), static_cast<char>(code)), n}; }
Part Sp(int n) { return Ch(' ', n); }
Part Da(int n) { return Ch('-', n); }
// Moves the cursor right without writing, so the skipped cells stay as the clearing left them. Sk
// and Sp can look alike on a cleared screen but differ in bytes, so one cannot stand in for the
// other in the table.
Part Sk(int n) { return {"\x1b[" + std::to_string(n) + "C", n}; }

// The column is the 1-based start on the screen. It adds nothing to the bytes; ExpectedRows only
// compares it with the sum of the widths before it. All parts of a piece share the one colour sent
// ahead of them.
struct Piece {
    int column;
    Role role;
    std::vector<Part> parts;
};

using Row = std::vector<Piece>;

// Must stay 31 columns wide, since it starts at column 48 and the closing border stands at 79; the
// spaces at its end fill the cell.
const std::string kTitle2 = " Users.Bbs viewer and editor   ";

// One entry per screen row, from the top. In row 5 the border takes column 1, the N column 2, the
// six characters of the label columns 3 to 8, the 35 dashes 9 to 43, and the three spaces with the
// border 44 to 47, so the next key starts at 48.
std::vector<Row> SpecRows() {
    return {
        // 1
        {{1, B, {Ch(218), Ch(196, 45), Ch(194), Ch(196, 31), Ch(191)}}},
        // 2
        {{1, B, {Ch(179)}}, {2, K, {Txt(">")}}, {3, T, {Txt(")Next ")}}, {9, K, {Txt("<")}},
         {10, T, {Txt(")Previous ")}}, {20, K, {Txt("G")}}, {21, T, {Txt(")oto ")}},
         {26, K, {Txt("$")}}, {27, T, {Txt(")Search ")}}, {35, K, {Txt("%")}},
         {36, T, {Txt(")Find next")}}, {46, B, {Sp(1), Ch(179), Sp(1)}},
         {49, T, {Txt(" RA Kivra v1.10"), Sp(15)}}, {79, B, {Ch(179)}}},
        // 3
        {{1, B, {Ch(179)}}, {2, K, {Txt("?")}}, {3, T, {Txt(")Priv/Pub ")}}, {13, K, {Txt("X")}},
         {14, T, {Txt(")Extra ")}}, {21, K, {Txt("@")}}, {22, T, {Txt(")New ")}},
         {27, K, {Txt("Q")}}, {28, T, {Txt(")uit ")}}, {33, K, {Txt("R")}},
         {34, T, {Txt(")eport ")}}, {41, K, {Txt("M")}}, {42, T, {Txt(")acro")}},
         {47, B, {Ch(179)}}, {48, T, {Txt(kTitle2)}}, {79, B, {Ch(179)}}},
        // 4
        {{1, B, {Ch(195), Ch(196, 45), Ch(197), Ch(196, 31), Ch(180)}}},
        // 5
        {{1, B, {Ch(179)}}, {2, K, {Txt("N")}}, {3, T, {Txt(")ame: ")}}, {9, V, {Da(35)}},
         {44, B, {Sp(3), Ch(179)}}, {48, K, {Txt("F")}}, {49, T, {Txt(")lags A: ")}},
         {58, V, {Da(8), Sk(13)}}, {79, B, {Ch(179)}}},
        // 6
        {{1, B, {Ch(179)}}, {2, K, {Txt("L")}}, {3, T, {Txt(")ocation: ")}},
         {13, V, {Da(25), Sk(6)}}, {44, B, {Sp(3), Ch(179)}}, {48, T, {Txt("       B: ")}},
         {58, V, {Da(8), Sk(13)}}, {79, B, {Ch(179)}}},
        // 7
        {{1, B, {Ch(179)}}, {2, K, {Txt("P")}}, {3, T, {Txt(")assword: ")}}, {13, V, {Da(15)}},
         {28, B, {Sk(19), Ch(179)}}, {48, T, {Txt("       C: ")}}, {58, V, {Da(8), Sk(13)}},
         {79, B, {Ch(179)}}},
        // 8
        {{1, B, {Ch(179)}}, {2, K, {Txt("B")}}, {3, T, {Txt(")usinessPhone: ")}},
         {18, V, {Da(12)}}, {30, B, {Sk(17), Ch(179)}}, {48, T, {Txt("       D: ")}},
         {58, V, {Da(8), Sk(13)}}, {79, B, {Ch(179)}}},
        // 9
        {{1, B, {Ch(179)}}, {2, K, {Txt("H")}}, {3, T, {Txt(")omePhone    : ")}},
         {18, V, {Da(12)}}, {30, B, {Sk(17), Ch(179)}}, {48, K, {Txt("S")}},
         {49, T, {Txt(")ecurity:   ")}}, {61, V, {Da(5), Sk(13)}}, {79, B, {Ch(179)}}},
        // 10
        {{1, B, {Ch(179)}}, {2, K, {Txt("Z")}}, {3, T, {Txt(")Screen length : ")}},
         {20, V, {Da(3)}}, {23, B, {Sk(24), Ch(179), Sk(31), Ch(179)}}},
        // 11
        {{1, B, {Ch(195), Ch(196, 25), Ch(194), Ch(196, 19), Ch(193), Ch(196, 31), Ch(180)}}},
        // 12
        {{1, B, {Ch(179)}}, {2, K, {Txt("0")}}, {3, T, {Txt(") Deleted"), Sk(12)}},
         {24, V, {Da(3)}}, {27, B, {Ch(179)}}, {28, K, {Txt("U")}},
         {29, T, {Txt(")ploads      : ")}}, {44, V, {Da(5)}}, {49, K, {Txt("   I")}},
         {53, T, {Txt(")Uploads KBytes   : ")}}, {73, V, {Da(5)}}, {78, B, {Sp(1), Ch(179)}}},
        // 13
        {{1, B, {Ch(179)}}, {2, K, {Txt("1")}}, {3, T, {Txt(") Clear screen"), Sk(7)}},
         {24, V, {Da(3)}}, {27, B, {Ch(179)}}, {28, K, {Txt("D")}},
         {29, T, {Txt(")ownloads    : ")}}, {44, V, {Da(5)}}, {49, K, {Txt("   J")}},
         {53, T, {Txt(")Downloads KBytes : ")}}, {73, V, {Da(5)}}, {78, B, {Sp(1), Ch(179)}}},
        // 14
        {{1, B, {Ch(179)}}, {2, K, {Txt("2")}}, {3, T, {Txt(") Continue prompt    ")}},
         {24, V, {Da(3)}}, {27, B, {Ch(179)}}, {28, K, {Txt("T")}},
         {29, T, {Txt(")oday KBytes : ")}}, {44, V, {Da(5)}}, {49, K, {Txt("   E")}},
         {53, T, {Txt(")lapsed Time      : ")}}, {73, V, {Da(5)}}, {78, B, {Sp(1), Ch(179)}}},
        // 15
        {{1, B, {Ch(179)}}, {2, K, {Txt("3")}}, {3, T, {Txt(") Ansi capable"), Sk(7)}},
         {24, V, {Da(3)}}, {27, B, {Ch(179)}}, {28, K, {Txt("C")}},
         {29, T, {Txt(")redit       :  ")}}, {45, V, {Da(4)}}, {49, K, {Txt("   O")}},
         {53, T, {Txt(")Pending          :  ")}}, {74, V, {Da(4)}}, {78, B, {Sp(1), Ch(179)}}},
        // 16
        {{1, B, {Ch(179)}}, {2, K, {Txt("4")}}, {3, T, {Txt(") Do not kill"), Sk(8)}},
         {24, V, {Da(3)}}, {27, B, {Ch(179)}}, {28, K, {Txt("A")}},
         {29, T, {Txt(")Times called:  ")}}, {45, V, {Da(4)}}, {49, K, {Txt("   V")}},
         {53, T, {Txt(")Last Pwd Change  :  ")}}, {74, V, {Da(4)}}, {78, B, {Sp(1), Ch(179)}}},
        // 17
        {{1, B, {Ch(179)}}, {2, K, {Txt("5")}}, {3, T, {Txt(") Ignore DL"), Sk(10)}},
         {24, V, {Da(3)}}, {27, B, {Ch(195), Ch(196, 27), Ch(194), Ch(196, 23), Ch(180)}}},
        // 18
        {{1, B, {Ch(179)}}, {2, K, {Txt("6")}}, {3, T, {Txt(") Full Screen editor ")}},
         {24, V, {Da(3)}}, {27, B, {Ch(179)}}, {28, T, {Txt("Last On: ")}},
         {37, V, {Txt("--:--")}}, {42, T, {Txt(" at ")}}, {46, V, {Da(8)}},
         {54, B, {Sp(1), Ch(179)}}, {56, T, {Txt("User ")}}, {61, V, {Da(5)}},
         {66, T, {Txt(" Of ")}}, {70, V, {Da(5)}}, {75, B, {Sp(4), Ch(179)}}},
        // 19
        {{1, B, {Ch(179)}}, {2, K, {Txt("7")}}, {3, T, {Txt(") Quiet mode"), Sk(9)}},
         {24, V, {Da(3)}}, {27, B, {Ch(195), Ch(196, 27), Ch(193), Ch(196, 23), Ch(180)}}},
        // 20
        {{1, B, {Ch(179)}}, {2, K, {Txt("8")}}, {3, T, {Txt(") Hot-key mode"), Sk(7)}},
         {24, V, {Da(3)}}, {27, B, {Ch(179)}}, {28, T, {Txt("Command?"), Sk(43)}},
         {79, B, {Ch(179)}}},
        // 21
        {{1, B, {Ch(192), Ch(196, 25), Ch(193), Ch(196, 51), Ch(217)}}},
    };
}

const std::string& Colour(Role r) {
    switch (r) {
        case B: return kBorder;
        case K: return kCommand;
        case T: return kText;
        case V: break;
    }
    return kValue;
}

// The rows' bytes, after checking that the listed columns follow from the
// widths and that every row is 79 columns wide.
std::vector<std::string> ExpectedRows() {
    std::vector<std::string> rows;
    int number = 0;
    for (const Row& row : SpecRows()) {
        ++number;
        std::string bytes;
        // Screen columns count from 1, so after the last piece this stands one past the row's end:
        // 80 for a full row, hence the minus 1 in the width check.
        int column = 1;
        for (const Piece& piece : row) {
            // EXPECT rather than ASSERT, as an ASSERT needs a function returning void; a misplaced
            // piece is reported and the rows are still built.
            EXPECT_EQ(piece.column, column) << "row " << number;
            // Added for each piece, even if the one before had the same role, and not counted in
            // the column because a colour sequence does not move the cursor.
            bytes += Colour(piece.role);
            for (const Part& part : piece.parts) {
                bytes += part.bytes;
                column += part.columns;
            }
        }
        EXPECT_EQ(column - 1, 79) << "row " << number;
        rows.push_back(bytes);
    }
    return rows;
}

class FormLayout : public Base {};

TEST_F(FormLayout, CallerReceivesEveryRowPieceByPiece) {
    std::vector<std::string> rows = ExpectedRows();
    ASSERT_EQ(rows.size(), 21u);
    DrawForm();
    const std::string& out = Fake::LineOutput();
    // The screen is cleared first; an ANSI terminal takes its cursor home.
    std::string start = "\x1b[2J";
    ASSERT_EQ(out.substr(0, start.size()), start);
    std::size_t at = start.size();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string want = rows[i] + "\r\n";
        EXPECT_EQ(out.substr(at, want.size()), want) << "row " << i + 1;
        // Advances by the expected length, not by what was found: a row that is a byte too long or
        // short makes the rows after it fail as well, so the first failure is the one to look at.
        at += want.size();
    }
    EXPECT_EQ(at, out.size()) << "nothing follows row 21";
}

TEST_F(FormLayout, LocalScreenGetsTheSameRows) {
    std::vector<std::string> rows = ExpectedRows();
    DrawForm();
    // The local side gets an explicit ESC [ H after the clearing, which the line to the caller
    // does not have. The whole output is compared, so an extra byte anywhere fails.
    std::string want = "\x1b[2J\x1b[H";
    for (const std::string& r : rows) want += r + "\r\n";
    EXPECT_EQ(Fake::LocalOutput(), want);
}

TEST_F(FormLayout, SecondTitleLineIsOursAndFillsItsCell) {
    ASSERT_EQ(kTitle2.size(), 31u);
    DrawForm();
    // Byte 0xB3 is 179, the border at column 79. Searching for the title between its two colours
    // shows that the border follows it directly, with no padding added.
    EXPECT_NE(Fake::LineOutput().find(kText + kTitle2 + kBorder + "\xB3"), std::string::npos);
}

TEST_F(FormLayout, LocalModeSendsNothingAndDrawsTheSame) {
    DrawForm();
    // Base::SetUp leaves LocalMode off, so this is what the local screen shows during a remote
    // call. It is kept as a copy because the reset comes before the second drawing.
    std::string remoteDrawn = Fake::LocalOutput();
    Fake::Reset();
    Door.LocalMode = true;
    DrawForm();
    EXPECT_EQ(Fake::LineOutput(), "");
    EXPECT_EQ(Fake::LocalOutput(), remoteDrawn);
}

}  // namespace
