// EditLine: one text in a field of fixed width, edited in place. The keys it
// knows stand in one table; a printable key of the allowed set is typed in.
// The first character typed before any editing key replaces the whole old
// text, so a default is kept by Enter and discarded by typing.
#include <algorithm>
#include <string>

#include "setup/console.h"
#include "setup/line_editor.h"

namespace Setup {

namespace {

struct EditRun {
    std::string& text;
    int index;  // characters before the cursor, 0 to width
    int width;
    bool done;
    bool fresh;  // no key has touched the old text yet
};

void KeyHome(EditRun& run) {
    run.index = 0;
    run.fresh = false;
}

void KeyLeft(EditRun& run) {
    if (run.index > 0) --run.index;
    run.fresh = false;
}

void KeyRight(EditRun& run) {
    if (run.index < run.width) ++run.index;
    run.fresh = false;
}

// A text longer than the field (a default wider than it) must not carry the
// cursor past the field's end.
void KeyEnd(EditRun& run) {
    run.index = std::min(static_cast<int>(run.text.size()), run.width);
    run.fresh = false;
}

// The toggle itself was flipped as the key was read; only its display is due.
void KeyIns(EditRun& run) {
    ShowInsertMode();
    run.fresh = false;
}

void KeyDel(EditRun& run) {
    if (run.index < static_cast<int>(run.text.size()))
        run.text.erase(static_cast<std::size_t>(run.index), 1);
    run.fresh = false;
}

// At index 0 Backspace does nothing at all, not even end the freshness of
// the old text.
void KeyBackspace(EditRun& run) {
    if (run.index == 0) return;
    if (run.index <= static_cast<int>(run.text.size()))
        run.text.erase(static_cast<std::size_t>(run.index - 1), 1);
    --run.index;
    run.fresh = false;
}

void KeyFinish(EditRun& run) { run.done = true; }

struct EditKey {
    std::uint8_t key;   // the character, 0 for an extended key
    std::uint8_t scan;  // the scan code of an extended key
    void (*act)(EditRun& run);
};

const EditKey kEditKeys[] = {
    // Extended keys.
    {0, kScanHome, KeyHome},
    {0, kScanUp, KeyFinish},
    {0, kScanLeft, KeyLeft},
    {0, kScanRight, KeyRight},
    {0, kScanEnd, KeyEnd},
    {0, kScanDown, KeyFinish},
    {0, kScanIns, KeyIns},
    {0, kScanDel, KeyDel},
    // Ordinary keys.
    {kKeyBackspace, 0, KeyBackspace},
    {kKeyEnter, 0, KeyFinish},
};

const EditKey* FindEditKey(std::uint8_t key, std::uint8_t scan) {
    for (const EditKey& k : kEditKeys)
        if (k.key == key && (key != 0 || k.scan == scan)) return &k;
    return nullptr;
}

void TrimBlanks(std::string& text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    std::size_t last = text.find_last_not_of(' ');
    text = text.substr(first, last - first + 1);
}

}  // namespace

void ShowEditField(int x, int y, int width, const std::string& text) {
    std::string shown = text.substr(0, static_cast<std::size_t>(width));
    shown.resize(static_cast<std::size_t>(width), ' ');
    ConsoleGotoXY(x, y);
    ConsoleWrite(shown);
}

void PutEditChar(std::string& text, int& index, int width, char c) {
    auto at = static_cast<std::size_t>(index);
    if (at >= text.size()) {
        text.resize(at, ' ');
        text += c;
    } else if (InsertActive()) {
        text.insert(at, 1, c);
    } else {
        text[at] = c;
    }
    if (index <= width) ++index;
    // In insert mode a full field loses its last character.
    if (text.size() > static_cast<std::size_t>(width)) text.resize(static_cast<std::size_t>(width));
}

void EditLine(int x, int y, int width, std::string& text, const EditCharSet& allowed) {
    const EditCharSet typeable = allowed & EditCharRange(32, 126);
    EditRun run{text, 0, width, false, true};
    ShowInsertMode();
    while (!run.done) {
        ShowEditField(x, y, width, text);
        ConsoleGotoXY(x + run.index, y);
        ReadKeyPair();
        if (const EditKey* k = FindEditKey(Editor.LastKey, Editor.LastScanCode)) {
            k->act(run);
        } else if (Editor.LastKey != 0 && typeable.test(Editor.LastKey)) {
            if (run.fresh) text.clear();
            run.fresh = false;
            PutEditChar(text, run.index, width, static_cast<char>(Editor.LastKey));
        }
        // Filling the last place of the field, or moving the cursor there,
        // ends the edit by itself.
        if (run.index == width) {
            run.done = true;
            ShowEditField(x, y, width, text);
        }
    }
    TrimBlanks(text);
    Editor.EndedWithUp = Editor.LastKey == 0 && Editor.LastScanCode == kScanUp;
}

}  // namespace Setup
