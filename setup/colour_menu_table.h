// The questions setup asks, as data: the fourteen entries of the colour
// menu, the four colour fields with their headings, the two path prompts,
// and the rule from a menu choice to the two digits of a colour field.
#pragma once

#include <cstddef>
#include <string_view>

namespace Setup {

// One line of the menu: a normal colour on the left, its bold form on the
// right. The blanks of the right number texts line up the right column.
struct ColourMenuLine {
    std::string_view leftNumber, leftSequence, leftName;
    std::string_view rightNumber, rightSequence, rightName;
};

// Each half of a menu line starts from plain white.
inline constexpr std::string_view kMenuPlain = "\x1b[0;37m";
inline constexpr std::string_view kColourQuestion = "Which Collor to use?";

// Where the choice is typed: after the question on row 10.
inline constexpr int kChoiceColumn = 22;
inline constexpr int kChoiceRow = 10;
inline constexpr int kChoiceWidth = 2;
inline constexpr int kFirstChoice = 1;
inline constexpr int kLastChoice = 14;

extern const ColourMenuLine kColourMenuLines[7];

struct ColourQuestion {
    std::string_view heading;
    int field;  // 1 Border, 2 Text, 3 Value, 4 Command
};
extern const ColourQuestion kColourQuestions[4];

struct PathQuestion {
    std::string_view prompt;
    std::size_t firstOffset;  // file offset of the first of the 80 characters
};
extern const PathQuestion kPathQuestions[2];

// The two digits of a colour field for a choice of 1 to 14: the bold digit
// "0" for the normal colours 1 to 7 and "1" for the bold ones, and the
// colour digit counted from 1 within its half.
void ChoiceDigits(int choice, char& boldDigit, char& colourDigit);

}  // namespace Setup
