// The keyboard side of the line editor: reading a key as a character and
// scan code pair, the insert toggle the keyboard would keep, its display
// near the bottom right corner, and the bell.
#include <algorithm>
#include <string_view>

#include "setup/console.h"
#include "setup/line_editor.h"

namespace Setup {

EditorState Editor;

namespace {

// The mode texts are of one length, so each covers the other.
constexpr std::string_view kInsertText = "Insert   ";
constexpr std::string_view kOverwriteText = "Overwrite";
static_assert(kInsertText.size() == kOverwriteText.size());

// The mode text stands this far left of the window's right edge and this
// far above its bottom, so it follows a smaller window.
constexpr int kModeFromRight = 11;
constexpr int kModeFromBottom = 1;

}  // namespace

EditCharSet EditCharRange(int first, int last) {
    EditCharSet set;
    for (int c = first; c <= last; ++c) set.set(static_cast<std::size_t>(c));
    return set;
}

void ReadKeyPair() {
    int key = ConsoleReadKey();
    if (key == 0) {
        Editor.LastKey = 0;
        Editor.LastScanCode = static_cast<std::uint8_t>(ConsoleReadKey());
        // The keyboard flips its insert state at every Ins, before anyone
        // looks at the key.
        if (Editor.LastScanCode == kScanIns) Editor.InsertMode = !Editor.InsertMode;
    } else {
        Editor.LastKey = static_cast<std::uint8_t>(key);
        Editor.LastScanCode = 0;
    }
}

bool InsertActive() { return Editor.InsertMode; }

void ShowInsertMode() {
    int columns = 80, rows = 25;
    ConsoleScreenSize(columns, rows);
    // A window too small for the place still gets the text, at its edge.
    ConsoleGotoXY(std::max(1, columns - kModeFromRight), std::max(1, rows - kModeFromBottom));
    ConsoleWrite(InsertActive() ? kInsertText : kOverwriteText);
}

void Beep() { ConsoleWrite("\x07"); }

}  // namespace Setup
