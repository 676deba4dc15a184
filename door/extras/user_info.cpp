// The info file. An entry is a header line, one with "*" in its first
// column, and the lines after it up to the next such line. The entry
// belongs to every user whose name occurs anywhere in the header, upper-
// cased, so the header may carry a date or a remark beside the name; the
// first one that fits wins. Lines before the first header are never shown.
// Whatever happens, the values are drawn again at the end: the screen may
// have been cleared, and a message alone leaves them as they were.
#include "door/extras/user_info.h"

#include <string>

#include "door/console/convert.h"
#include "door/console/input.h"
#include "door/console/remote.h"
#include "door/extras/dos_text.h"
#include "door/form/form.h"
#include "door/state/door_state.h"
#include "door/state/host_paths.h"

namespace {

bool IsHeader(const std::string& line) { return !line.empty() && line[0] == '*'; }

// Reads up to the user's header; false when there is none.
bool FindEntry(DosTextFile& file, const std::string& name, std::string& header) {
    const std::string wanted = UpperText(name);
    while (DosTextReadLine(file, header))
        if (IsHeader(header) && UpperText(header).find(wanted) != std::string::npos) return true;
    return false;
}

void WriteLineBoth(const std::string& line) {
    LocalLine(line);
    RemoteSendLine(line);
}

// The lines go out unchanged, so a sysop's ANSI colours in them show on
// both screens. There is no paging: a long entry scrolls.
// The clear takes an ANSI-BBS terminal's cursor home, so the entry and the
// form after it start at the top.
void ShowEntry(DosTextFile& file, const std::string& header) {
    ClearBothScreens();
    WriteLineBoth(header);
    std::string line;
    while (DosTextReadLine(file, line) && !IsHeader(line)) WriteLineBoth(line);
    WriteBoth("Press any key....");
    // Enter or one printable key; a hang-up ends the wait as well.
    std::string key;
    InputText(key, false, 1, kTextChars);
    // The entry's own clear, then the form's: the bytes a caller's script
    // knows from this command.
    ClearBothScreens();
    DrawForm();
}

}  // namespace

void ShowUserInfo() {
    ClearMessageLine();
    DosTextFile file;
    if (!DosTextOpen(file, ConfigPathToFileName(Door.InfoFilePath))) {
        ShowMessage("Infofile not found.");
    } else {
        std::string header;
        if (FindEntry(file, Door.CurrentUser.Name.Str(), header))
            ShowEntry(file, header);
        else
            ShowMessage("No Info found.");
        DosTextClose(file);
    }
    ShowUserValues();
}
