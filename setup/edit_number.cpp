// EditNumber: a number typed into a field, asked again until it lies in its
// range. A text that is no number beeps first; a number out of range is
// asked again in silence. Only Up leaves without a number of the range.
#include <string>

#include "setup/console.h"
#include "setup/line_editor.h"

namespace Setup {

namespace {

// A 32-bit signed decimal with an optional sign and nothing else: no
// blanks, no empty text, no lone sign, nothing beyond the 32-bit range.
bool ParseNumber(const std::string& text, std::int32_t& value) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at == text.size()) return false;
    std::int64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') return false;
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > 2147483648LL) return false;
    }
    std::int64_t result = negative ? -magnitude : magnitude;
    if (result > 2147483647LL) return false;
    value = static_cast<std::int32_t>(result);
    return true;
}

}  // namespace

bool EditNumber(int x, int y, int width, std::int32_t& value, std::int32_t lowest,
                std::int32_t highest) {
    static const EditCharSet kNumberChars = [] {
        EditCharSet set = EditCharRange('0', '9');
        set.set('+');
        set.set('-');
        return set;
    }();
    std::string text = std::to_string(value);
    bool inRange = false;
    for (;;) {
        EditLine(x, y, width, text, kNumberChars);
        bool isNumber = ParseNumber(text, value);
        if (!isNumber) {
            // What was typed is no number at all: nothing of it is kept.
            value = 0;
            Beep();
        }
        inRange = isNumber && value >= lowest && value <= highest;
        if (inRange || Editor.EndedWithUp) break;
    }
    std::string shown = std::to_string(value);
    if (shown.size() < static_cast<std::size_t>(width))
        shown.insert(0, static_cast<std::size_t>(width) - shown.size(), ' ');
    ConsoleGotoXY(x, y);
    ConsoleWrite(shown);
    return inRange;
}

}  // namespace Setup
