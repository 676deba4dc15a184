// The macro file. A header "MACRONAME name" starts a macro; its body runs to
// the next header or the end of the file, and in it only lines that begin
// with one of the five value keywords do anything, so every other line is a
// comment. Keywords count at column 1 only and in any case.
//
// The value keywords are tested in table order on the same line, and each
// one handled takes its keyword and separators off the front, so the next
// test sees what is left. A line as the sysop writes it therefore applies
// exactly one keyword.
#include "door/extras/macro.h"

#include <algorithm>
#include <string_view>

#include "door/console/convert.h"
#include "door/console/input.h"
#include "door/console/remote.h"
#include "door/extras/dos_text.h"
#include "door/form/editors.h"
#include "door/state/door_state.h"
#include "door/state/host_paths.h"

namespace {

constexpr std::string_view kHeader = "MACRONAME";
constexpr int kNameColumn = 51, kNameRow = 20, kNameWidth = 20;
constexpr int kFlagColumn = 58, kFirstFlagRow = 5;
constexpr int kSwitchColumn = 24;

bool StartsWith(std::string_view line, std::string_view word) {
    return line.substr(0, word.size()) == word;
}

// The header's name: column 10 is a separator of any kind, then blanks are
// skipped; the rest, trailing blanks and all, is the name.
std::string HeaderName(std::string_view line) {
    std::size_t i = kHeader.size() + 1;
    while (i < line.size() && line[i] == ' ') ++i;
    return i < line.size() ? std::string(line.substr(i)) : std::string();
}

// "X" sets, "-" clears, "O" inverts; any other character, or a place past
// the end of a shorter line, leaves the flag as it is.
std::uint8_t ApplyFlagText(std::uint8_t flags, std::string_view text) {
    for (std::size_t i = 0; i < 8 && i < text.size(); ++i) {
        auto bit = static_cast<std::uint8_t>(1u << i);
        switch (text[i]) {
            case 'X': flags = static_cast<std::uint8_t>(flags | bit); break;
            case '-': flags = static_cast<std::uint8_t>(flags & ~bit); break;
            case 'O': flags = static_cast<std::uint8_t>(flags ^ bit); break;
            default: break;
        }
    }
    return flags;
}

// Only exactly "ON" or "OFF" changes the bit; a trailing blank already fails.
void ApplySwitch(std::uint8_t& attribute, std::uint8_t bit, std::string_view value) {
    if (value == "ON") attribute = static_cast<std::uint8_t>(attribute | bit);
    if (value == "OFF") attribute = static_cast<std::uint8_t>(attribute & ~bit);
}

std::string SwitchText(std::uint8_t attribute, std::uint8_t bit) {
    return (attribute & bit) == bit ? " ON" : "OFF";
}

using Change = void (*)(UserRecord& user, std::string_view line, std::string_view value);
using Redraw = void (*)(const UserRecord& user);

struct ValueKeyword {
    std::string_view keyword;
    std::size_t skipped;  // columns taken off the front: keyword and separators
    Change change;        // value: the line from the column after those
    Redraw redraw;
};

// The redraws send no colour: the name entry left ValueColour in force on
// both sides.
const ValueKeyword kValueKeywords[] = {
    // Column 6 and 8 are separators, column 7 the set letter.
    {"FLAGS", 8,
     [](UserRecord& u, std::string_view line, std::string_view value) {
         char set = line.size() > 6 ? line[6] : ' ';
         if (set >= 'A' && set <= 'D') {
             std::uint8_t& flags = u.Flags[set - 'A'];
             flags = ApplyFlagText(flags, value.substr(0, 8));
         }
     },
     [](const UserRecord& u) {
         for (int n = 0; n < 4; ++n)
             WriteAt(kFlagColumn, kFirstFlagRow + n, FlagByteToText(u.Flags[n]));
     }},
    // A caller may never give a user a level above his own, here no more
    // than in the security editor.
    {"SECURITY", 9,
     [](UserRecord& u, std::string_view, std::string_view value) {
         u.Security.Set(std::min(TextToInt(value), Door.CallerSecurity));
     },
     [](const UserRecord& u) { WriteAt(61, 9, WordToText(u.Security.Get(), 5)); }},
    {"NETMAILCREDIT", 14,
     [](UserRecord& u, std::string_view, std::string_view value) {
         u.Credit.Set(TextToInt(value));
     },
     [](const UserRecord& u) { WriteAt(44, 15, WordToText(u.Credit.Get(), 5)); }},
    // NOKILL skips four columns where the others skip one.
    {"NOKILL", 10,
     [](UserRecord& u, std::string_view, std::string_view value) {
         ApplySwitch(u.Attribute, kNoKill, value);
     },
     [](const UserRecord& u) { WriteAt(kSwitchColumn, 16, SwitchText(u.Attribute, kNoKill)); }},
    {"IGNOREDL", 9,
     [](UserRecord& u, std::string_view, std::string_view value) {
         ApplySwitch(u.Attribute, kIgnoreDownload, value);
     },
     [](const UserRecord& u) {
         WriteAt(kSwitchColumn, 17, SwitchText(u.Attribute, kIgnoreDownload));
     }},
};

void ApplyKeywordLine(UserRecord& user, std::string line) {
    for (const ValueKeyword& k : kValueKeywords) {
        if (!StartsWith(line, k.keyword)) continue;
        std::string_view value =
            line.size() > k.skipped ? std::string_view(line).substr(k.skipped) : std::string_view();
        k.change(user, line, value);
        k.redraw(user);
        line.erase(0, std::min(k.skipped, line.size()));
    }
}

// The body of a matched macro, up to and including the header that ends it
// (which is thereby not looked at as a header again). False at the end.
bool ApplyBody(DosTextFile& file, UserRecord& user) {
    std::string line;
    while (DosTextReadLine(file, line)) {
        line = UpperText(line);
        if (StartsWith(line, kHeader)) return true;
        ApplyKeywordLine(user, line);
    }
    return false;
}

}  // namespace

bool ApplyMacroFile(const std::string& fileName, const std::string& name, UserRecord& user) {
    DosTextFile file;
    if (!DosTextOpen(file, fileName)) return false;
    const std::string wanted = UpperText(name);
    std::string line;
    while (DosTextReadLine(file, line)) {
        line = UpperText(line);
        if (!StartsWith(line, kHeader) || HeaderName(line) != wanted) continue;
        if (!ApplyBody(file, user)) break;
    }
    DosTextClose(file);
    return true;
}

void ApplyMacro() {
    // After the echoed key; the caller's prompt has always come without the
    // leading ". ".
    LocalText(". Macroname ?");
    RemoteSend("Macroname ?");
    std::string name;
    EditTextField(name, kNameColumn, kNameRow, kNameWidth, kTextChars);
    ClearMessageLine();
    if (!ApplyMacroFile(ConfigPathToFileName(Door.MacroFilePath), name, Door.CurrentUser))
        ShowMessage("Macro file not found.");
}
