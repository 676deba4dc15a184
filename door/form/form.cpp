// The full-screen form: 21 rows of 79 columns, each built from its pieces
// (start column, colour role, content) in one table and drawn by one walk.
// Every piece is preceded by the colour sequence of its role, and runs of
// columns left empty are cursor-forward skips, so one text serves the local
// screen and the caller's terminal alike. Frame characters are code page
// 437; the platform turns them into box drawing for a UTF-8 console.
#include <cstdint>
#include <string>
#include <string_view>

#include "door/console/remote.h"
#include "door/form/form.h"
#include "door/state/door_state.h"

namespace {

// A role is stored instead of a colour because the table is fixed at compile time while the
// colours are strings in Door. ColourOf joins the two at each draw, so a changed colour shows the
// next time the form is drawn.
enum class Role : std::uint8_t { Border, Command, Text, Value };

// One run of a piece's content: a text, a character repeated, or a skip.
struct Run {
    // When this is set it decides the run alone: code is not looked at, and count only has to be
    // other than 0.
    const char* text;
    std::uint8_t code;   // with text null: the character, 0 for a skip
    // Runs not named in a table entry are zero-filled by the language, so a piece with fewer than
    // kMaxRuns runs gets its end mark without writing one.
    std::uint8_t count;  // 0 ends the piece's runs
};
// The count of 1 is no width, it only keeps the run from reading as the end mark. The width is
// taken from the text itself.
constexpr Run T(const char* text) { return {text, 0, 1}; }
// A count of 0 here, or in the three helpers below, would end the piece and silently drop the runs
// after it.
constexpr Run C(std::uint8_t code, std::uint8_t count = 1) { return {nullptr, code, count}; }
// A skip moves the cursor and writes nothing, so the cells passed over keep what the clear left in
// them. Blanks are real characters and overwrite their cells.
constexpr Run Skip(std::uint8_t columns) { return {nullptr, 0, columns}; }
constexpr Run Blanks(std::uint8_t count) { return C(' ', count); }
// Dashes mark a slot until a value is written over them. A value shorter than its slot leaves the
// remaining dashes visible.
constexpr Run Dashes(std::uint8_t count) { return C('-', count); }

// Code page 437 frame characters.
constexpr std::uint8_t kTopLeft = 218, kTopRight = 191, kBottomLeft = 192, kBottomRight = 217;
// The frame codes lie above 127, so they are kept unsigned and become char only when AppendRun
// writes them, with the byte unchanged.
constexpr std::uint8_t kLine = 196, kBar = 179, kTeeDown = 194, kTeeUp = 193;
constexpr std::uint8_t kTeeRight = 195, kTeeLeft = 180, kCross = 197;

// The border of row 11 uses all seven runs. Such a piece has no end mark, and the loops over runs
// then stop at the end of the array. An entry with more runs than this does not compile.
constexpr int kMaxRuns = 7;

// The Value pieces only reserve space. The code that fills and edits the slots carries its own
// coordinates, for instance column 9, row 5 for the name in both kSlots and kFieldKeys. Moving a
// piece here means moving those as well, and the build does not check that they agree.
struct Piece {
    // Drawing never moves the cursor to this column. A piece lands there because the pieces before
    // it in the row fill exactly the columns to its left, which ColumnsAgree proves.
    std::uint8_t row, column;  // the column is where the piece lands
    Role role;
    Run runs[kMaxRuns];
};

// The second title line: 31 columns.
constexpr const char* kTitleLine2 = " Users.Bbs viewer and editor   ";

// clang-format off
constexpr Piece kForm[] = {
    {1, 1, Role::Border, {C(kTopLeft), C(kLine, 45), C(kTeeDown), C(kLine, 31), C(kTopRight)}},

    {2, 1, Role::Border, {C(kBar)}},
    {2, 2, Role::Command, {T(">")}},
    {2, 3, Role::Text, {T(")Next ")}},
    {2, 9, Role::Command, {T("<")}},
    {2, 10, Role::Text, {T(")Previous ")}},
    {2, 20, Role::Command, {T("G")}},
    {2, 21, Role::Text, {T(")oto ")}},
    {2, 26, Role::Command, {T("$")}},
    {2, 27, Role::Text, {T(")Search ")}},
    {2, 35, Role::Command, {T("%")}},
    {2, 36, Role::Text, {T(")Find next")}},
    {2, 46, Role::Border, {Blanks(1), C(kBar), Blanks(1)}},
    {2, 49, Role::Text, {T(" RA Kivra v1.10"), Blanks(15)}},
    {2, 79, Role::Border, {C(kBar)}},

    {3, 1, Role::Border, {C(kBar)}},
    {3, 2, Role::Command, {T("?")}},
    {3, 3, Role::Text, {T(")Priv/Pub ")}},
    {3, 13, Role::Command, {T("X")}},
    {3, 14, Role::Text, {T(")Extra ")}},
    {3, 21, Role::Command, {T("@")}},
    {3, 22, Role::Text, {T(")New ")}},
    {3, 27, Role::Command, {T("Q")}},
    {3, 28, Role::Text, {T(")uit ")}},
    {3, 33, Role::Command, {T("R")}},
    {3, 34, Role::Text, {T(")eport ")}},
    {3, 41, Role::Command, {T("M")}},
    {3, 42, Role::Text, {T(")acro")}},
    {3, 47, Role::Border, {C(kBar)}},
    {3, 48, Role::Text, {T(kTitleLine2)}},
    {3, 79, Role::Border, {C(kBar)}},

    {4, 1, Role::Border, {C(kTeeRight), C(kLine, 45), C(kCross), C(kLine, 31), C(kTeeLeft)}},

    {5, 1, Role::Border, {C(kBar)}},
    {5, 2, Role::Command, {T("N")}},
    {5, 3, Role::Text, {T(")ame: ")}},
    {5, 9, Role::Value, {Dashes(35)}},
    {5, 44, Role::Border, {Blanks(3), C(kBar)}},
    {5, 48, Role::Command, {T("F")}},
    {5, 49, Role::Text, {T(")lags A: ")}},
    {5, 58, Role::Value, {Dashes(8), Skip(13)}},
    {5, 79, Role::Border, {C(kBar)}},

    {6, 1, Role::Border, {C(kBar)}},
    {6, 2, Role::Command, {T("L")}},
    {6, 3, Role::Text, {T(")ocation: ")}},
    {6, 13, Role::Value, {Dashes(25), Skip(6)}},
    {6, 44, Role::Border, {Blanks(3), C(kBar)}},
    {6, 48, Role::Text, {T("       B: ")}},
    {6, 58, Role::Value, {Dashes(8), Skip(13)}},
    {6, 79, Role::Border, {C(kBar)}},

    {7, 1, Role::Border, {C(kBar)}},
    {7, 2, Role::Command, {T("P")}},
    {7, 3, Role::Text, {T(")assword: ")}},
    {7, 13, Role::Value, {Dashes(15)}},
    {7, 28, Role::Border, {Skip(19), C(kBar)}},
    {7, 48, Role::Text, {T("       C: ")}},
    {7, 58, Role::Value, {Dashes(8), Skip(13)}},
    {7, 79, Role::Border, {C(kBar)}},

    {8, 1, Role::Border, {C(kBar)}},
    {8, 2, Role::Command, {T("B")}},
    {8, 3, Role::Text, {T(")usinessPhone: ")}},
    {8, 18, Role::Value, {Dashes(12)}},
    {8, 30, Role::Border, {Skip(17), C(kBar)}},
    {8, 48, Role::Text, {T("       D: ")}},
    {8, 58, Role::Value, {Dashes(8), Skip(13)}},
    {8, 79, Role::Border, {C(kBar)}},

    {9, 1, Role::Border, {C(kBar)}},
    {9, 2, Role::Command, {T("H")}},
    {9, 3, Role::Text, {T(")omePhone    : ")}},
    {9, 18, Role::Value, {Dashes(12)}},
    {9, 30, Role::Border, {Skip(17), C(kBar)}},
    {9, 48, Role::Command, {T("S")}},
    {9, 49, Role::Text, {T(")ecurity:   ")}},
    {9, 61, Role::Value, {Dashes(5), Skip(13)}},
    {9, 79, Role::Border, {C(kBar)}},

    {10, 1, Role::Border, {C(kBar)}},
    {10, 2, Role::Command, {T("Z")}},
    {10, 3, Role::Text, {T(")Screen length : ")}},
    {10, 20, Role::Value, {Dashes(3)}},
    {10, 23, Role::Border, {Skip(24), C(kBar), Skip(31), C(kBar)}},

    {11, 1, Role::Border,
     {C(kTeeRight), C(kLine, 25), C(kTeeDown), C(kLine, 19), C(kTeeUp), C(kLine, 31), C(kTeeLeft)}},

    {12, 1, Role::Border, {C(kBar)}},
    {12, 2, Role::Command, {T("0")}},
    {12, 3, Role::Text, {T(") Deleted"), Skip(12)}},
    {12, 24, Role::Value, {Dashes(3)}},
    {12, 27, Role::Border, {C(kBar)}},
    {12, 28, Role::Command, {T("U")}},
    {12, 29, Role::Text, {T(")ploads      : ")}},
    {12, 44, Role::Value, {Dashes(5)}},
    {12, 49, Role::Command, {T("   I")}},
    {12, 53, Role::Text, {T(")Uploads KBytes   : ")}},
    {12, 73, Role::Value, {Dashes(5)}},
    {12, 78, Role::Border, {Blanks(1), C(kBar)}},

    {13, 1, Role::Border, {C(kBar)}},
    {13, 2, Role::Command, {T("1")}},
    {13, 3, Role::Text, {T(") Clear screen"), Skip(7)}},
    {13, 24, Role::Value, {Dashes(3)}},
    {13, 27, Role::Border, {C(kBar)}},
    {13, 28, Role::Command, {T("D")}},
    {13, 29, Role::Text, {T(")ownloads    : ")}},
    {13, 44, Role::Value, {Dashes(5)}},
    {13, 49, Role::Command, {T("   J")}},
    {13, 53, Role::Text, {T(")Downloads KBytes : ")}},
    {13, 73, Role::Value, {Dashes(5)}},
    {13, 78, Role::Border, {Blanks(1), C(kBar)}},

    {14, 1, Role::Border, {C(kBar)}},
    {14, 2, Role::Command, {T("2")}},
    {14, 3, Role::Text, {T(") Continue prompt    ")}},
    {14, 24, Role::Value, {Dashes(3)}},
    {14, 27, Role::Border, {C(kBar)}},
    {14, 28, Role::Command, {T("T")}},
    {14, 29, Role::Text, {T(")oday KBytes : ")}},
    {14, 44, Role::Value, {Dashes(5)}},
    {14, 49, Role::Command, {T("   E")}},
    {14, 53, Role::Text, {T(")lapsed Time      : ")}},
    {14, 73, Role::Value, {Dashes(5)}},
    {14, 78, Role::Border, {Blanks(1), C(kBar)}},

    {15, 1, Role::Border, {C(kBar)}},
    {15, 2, Role::Command, {T("3")}},
    {15, 3, Role::Text, {T(") Ansi capable"), Skip(7)}},
    {15, 24, Role::Value, {Dashes(3)}},
    {15, 27, Role::Border, {C(kBar)}},
    {15, 28, Role::Command, {T("C")}},
    {15, 29, Role::Text, {T(")redit       :  ")}},
    {15, 45, Role::Value, {Dashes(4)}},
    {15, 49, Role::Command, {T("   O")}},
    {15, 53, Role::Text, {T(")Pending          :  ")}},
    {15, 74, Role::Value, {Dashes(4)}},
    {15, 78, Role::Border, {Blanks(1), C(kBar)}},

    {16, 1, Role::Border, {C(kBar)}},
    {16, 2, Role::Command, {T("4")}},
    {16, 3, Role::Text, {T(") Do not kill"), Skip(8)}},
    {16, 24, Role::Value, {Dashes(3)}},
    {16, 27, Role::Border, {C(kBar)}},
    {16, 28, Role::Command, {T("A")}},
    {16, 29, Role::Text, {T(")Times called:  ")}},
    {16, 45, Role::Value, {Dashes(4)}},
    {16, 49, Role::Command, {T("   V")}},
    {16, 53, Role::Text, {T(")Last Pwd Change  :  ")}},
    {16, 74, Role::Value, {Dashes(4)}},
    {16, 78, Role::Border, {Blanks(1), C(kBar)}},

    {17, 1, Role::Border, {C(kBar)}},
    {17, 2, Role::Command, {T("5")}},
    {17, 3, Role::Text, {T(") Ignore DL"), Skip(10)}},
    {17, 24, Role::Value, {Dashes(3)}},
    {17, 27, Role::Border, {C(kTeeRight), C(kLine, 27), C(kTeeDown), C(kLine, 23), C(kTeeLeft)}},

    {18, 1, Role::Border, {C(kBar)}},
    {18, 2, Role::Command, {T("6")}},
    {18, 3, Role::Text, {T(") Full Screen editor ")}},
    {18, 24, Role::Value, {Dashes(3)}},
    {18, 27, Role::Border, {C(kBar)}},
    {18, 28, Role::Text, {T("Last On: ")}},
    {18, 37, Role::Value, {T("--:--")}},
    {18, 42, Role::Text, {T(" at ")}},
    {18, 46, Role::Value, {Dashes(8)}},
    {18, 54, Role::Border, {Blanks(1), C(kBar)}},
    {18, 56, Role::Text, {T("User ")}},
    {18, 61, Role::Value, {Dashes(5)}},
    {18, 66, Role::Text, {T(" Of ")}},
    {18, 70, Role::Value, {Dashes(5)}},
    {18, 75, Role::Border, {Blanks(4), C(kBar)}},

    {19, 1, Role::Border, {C(kBar)}},
    {19, 2, Role::Command, {T("7")}},
    {19, 3, Role::Text, {T(") Quiet mode"), Skip(9)}},
    {19, 24, Role::Value, {Dashes(3)}},
    {19, 27, Role::Border, {C(kTeeRight), C(kLine, 27), C(kTeeUp), C(kLine, 23), C(kTeeLeft)}},

    {20, 1, Role::Border, {C(kBar)}},
    {20, 2, Role::Command, {T("8")}},
    {20, 3, Role::Text, {T(") Hot-key mode"), Skip(7)}},
    {20, 24, Role::Value, {Dashes(3)}},
    {20, 27, Role::Border, {C(kBar)}},
    {20, 28, Role::Text, {T("Command?"), Skip(43)}},
    {20, 79, Role::Border, {C(kBar)}},

    {21, 1, Role::Border, {C(kBottomLeft), C(kLine, 25), C(kTeeUp), C(kLine, 51), C(kBottomRight)}},
};
// clang-format on

constexpr int kRows = 21;
constexpr int kColumns = 79;

// Counts screen columns, not bytes sent: Skip(13) is 13 wide although its sequence is five bytes
// long. A text counts one column per byte, which holds for code page 437 but would be wrong for a
// multi-byte character or an escape sequence inside a text.
constexpr int Width(const Run& run) {
    return run.text != nullptr ? static_cast<int>(std::char_traits<char>::length(run.text))
                               : run.count;
}

// The start columns in the table must follow from the widths, and every row
// must end at column 79: the build fails on a piece one column off.
constexpr bool ColumnsAgree() {
    // Row 0 stands for the state before the first piece, so there is no earlier row whose end has
    // to be checked.
    int row = 0, column = 0;
    for (const Piece& piece : kForm) {
        if (piece.row != row) {
            // After a full row the next free column is 80: the bar at 79 is one wide, and 79 + 1 =
            // 80.
            if (row != 0 && column != kColumns + 1) return false;
            // Rows must follow one another without a gap, and a row cannot be taken up again
            // further down the table.
            if (piece.row != row + 1) return false;
            row = piece.row;
            column = 1;
        }
        // In row 2 the bar takes column 1 and the > column 2. The six characters of ")Next " start
        // at 3, so the next piece must give column 9, as the < does.
        if (piece.column != column) return false;
        for (const Run& run : piece.runs) {
            if (run.count == 0) break;
            column += Width(run);
        }
    }
    // No further piece follows the last row to trigger the check above, so its end is tested here,
    // together with the number of rows.
    return row == kRows && column == kColumns + 1;
}
// The same assertion also fails for a missing row, rows out of order or a row of the wrong width,
// so the cause may be other than the message says.
static_assert(ColumnsAgree(), "a piece of the form does not start where the one before ends");

// The reference points into Door and is meant to be used at once, as RowText does by appending it.
const std::string& ColourOf(Role role) {
    switch (role) {
        case Role::Border: return Door.BorderColour;
        case Role::Command: return Door.CommandColour;
        case Role::Text: return Door.TextColour;
        // Value leaves the switch for the return below, so the function returns a colour on every
        // path, even for a value outside the enum.
        case Role::Value: break;
    }
    return Door.ValueColour;
}

void AppendRun(std::string& out, const Run& run) {
    // The text must be tested first. A run made by T has code 0 and count 1, so testing the code
    // first would turn every label into a skip of one column.
    if (run.text != nullptr)
        out += run.text;
    else if (run.code == 0)
        out += "\x1b[" + std::to_string(run.count) + "C";
    else
        out.append(run.count, static_cast<char>(run.code));
}

// Goes through the whole table for each row and keeps the pieces in table order, since that order
// alone places them from left to right. The result holds no line end and no cursor position.
std::string RowText(int row) {
    std::string text;
    for (const Piece& piece : kForm) {
        if (piece.row != row) continue;
        // The colour is sent even when it equals the one before, so no piece depends on a colour
        // left over from its neighbour or from the row above.
        text += ColourOf(piece.role);
        for (const Run& run : piece.runs) {
            if (run.count == 0) break;
            AppendRun(text, run);
        }
    }
    return text;
}

}  // namespace

// Draws only the frame, the labels and the dashes. ShowUserValues has to follow to fill the slots,
// as ShowUserInfo does, and it sets ValueColour itself because the last piece drawn here is a
// border.
void DrawForm() {
    // The rows are drawn from the cursor's home with line ends. A code page
    // 437 caller gets the clear alone: an ANSI-BBS terminal takes its cursor
    // home on it, and the bytes of the form are what callers' scripts and
    // terminals have always received. A UTF-8 caller is sent home as well.
    ClearBothScreens();
    // The rows carry no position, so they must go out from 1 upwards, starting at the top of a
    // cleared screen. Any output between two of them would push the rest of the form out of line
    // with the fixed coordinates of the slots.
    for (int row = 1; row <= kRows; ++row) {
        std::string text = RowText(row);
        LocalLine(text);
        RemoteSendLine(text);
    }
}
