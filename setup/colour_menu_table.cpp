// The texts and places of setup's six questions. The colour field offsets
// come from the block layout both programs share.
#include "setup/colour_menu_table.h"

#include "common/config_layout.h"

namespace Setup {

// Row i, from 0, holds choices i + 1 and i + 8. The blanks before a right number depend on the
// length of the left name: "Red." with six blanks and "8", or "Yellow." with two and "10", both
// end at 11 characters, so a changed name needs its blanks changed too.
const ColourMenuLine kColourMenuLines[7] = {
    {" 1. ", "\x1b[0;31m", "Red.", "      8. ", "\x1b[0;1;31m", "Bold Red."},
    {" 2. ", "\x1b[0;32m", "Green.", "    9. ", "\x1b[0;1;32m", "Bold Green."},
    {" 3. ", "\x1b[0;33m", "Yellow.", "  10. ", "\x1b[0;1;33m", "Bold Yellow."},
    {" 4. ", "\x1b[0;34m", "Blue.", "    11. ", "\x1b[0;1;34m", "Bold Blue."},
    {" 5. ", "\x1b[0;35m", "Magenta.", " 12. ", "\x1b[0;1;35m", "Bold Magenta."},
    {" 6. ", "\x1b[0;36m", "Cyan.", "    13. ", "\x1b[0;1;36m", "Bold Cyan."},
    {" 7. ", "\x1b[0;37m", "White.", "   14. ", "\x1b[0;1;37m", "Bold White."},
};

const ColourQuestion kColourQuestions[4] = {
    {"Border Color.", 1},
    {"Text Color.", 2},
    {"Value Color.", 3},
    {"Command color.", 4},
};

const PathQuestion kPathQuestions[2] = {
    {"What is the file with additional infomation? (ENTER for none)",
     ConfigLayout::InfoPathOffset()},
    {"What is the file with macro's? (ENTER for none)", ConfigLayout::MacroPathOffset()},
};

// Choice 10 is bold, and 10 - 7 gives the digits '1' and '3', as in the menu's own sequence for
// Bold Yellow. The range is not checked here, so the caller must pass 1 to 14.
void ChoiceDigits(int choice, char& boldDigit, char& colourDigit) {
    constexpr int kNormalColours = 7;
    bool bold = choice > kNormalColours;
    boldDigit = bold ? '1' : '0';
    colourDigit = static_cast<char>('0' + (bold ? choice - kNormalColours : choice));
}

}  // namespace Setup
