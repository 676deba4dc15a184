// setup's line editor: one text field of fixed width at a fixed place, edited
// from the keyboard with an insert and an overwrite mode, and a number entry
// built on it that asks again until the number lies in its range. Local
// screen only; no colour sequences are sent, so the text takes the colour in
// force.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

namespace Setup {

using EditCharSet = std::bitset<256>;

// Scan codes of the extended keys the editor knows.
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanIns = 82;
inline constexpr std::uint8_t kScanDel = 83;

inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyEnter = 13;

// What the keyboard and the last edit left behind. There is no BIOS shift
// state to hold the insert toggle, so it lives here, flipped by every Ins
// read, and carries over from one field to the next like the keyboard's.
struct EditorState {
    std::uint8_t LastKey = 0;       // the character, 0 for an extended key
    std::uint8_t LastScanCode = 0;  // the scan code of an extended key, else 0
    bool EndedWithUp = false;
    bool InsertMode = false;  // the keyboard starts in overwrite
};

extern EditorState Editor;

// Codes from first to last, both included.
EditCharSet EditCharRange(int first, int last);

// Reads one key (waiting), setting LastKey and LastScanCode.
void ReadKeyPair();
bool InsertActive();
// "Insert   " or "Overwrite" at the window's width minus 11, height minus 1.
void ShowInsertMode();
// The BEL character: the terminal's own bell stands in for the speaker.
void Beep();

// The text padded with blanks, and cut, to exactly the width at (x, y).
void ShowEditField(int x, int y, int width, const std::string& text);

// Puts one typed character at the cursor index of the running edit.
void PutEditChar(std::string& text, int& index, int width, char c);

// Edits text in the field of width 1 to 80 at (x, y); only members of allowed
// among the codes 32 to 126 can be typed. Ends on Enter, Up, Down, or when
// the cursor reaches the width; gives the text without leading and trailing
// blanks and sets EndedWithUp.
void EditLine(int x, int y, int width, std::string& text, const EditCharSet& allowed);

// Asks for a number in the field until it lies from lowest to highest, or the
// entry ends on Up. Gives true when value holds a number of the range; after
// Up on a text that is no number, value is 0. The value is shown
// right-aligned in the field at the end.
bool EditNumber(int x, int y, int width, std::int32_t& value, std::int32_t lowest,
                std::int32_t highest);

}  // namespace Setup
