#include "door/control/view_only.h"

#include <string>

#include "door/console/remote.h"
#include "platform/files.h"

namespace {

// The only values that leave the door editing. Any other (true, y, enable,
// a typing slip) is taken as a wish to be kept from writing: a co-sysop
// believed to be view-only must never find an editing door.
const char* const kEditingValues[] = {"", "0", "no", "off", "false"};

}  // namespace

bool ViewOnlyWanted() {
    std::string value = Platform::GetEnvironment("KIVRA_VIEW_ONLY");
    for (char& c : value)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char* editing : kEditingValues)
        if (value == editing) return false;
    return true;
}

void ShowViewOnlyNotice() {
    ClearMessageLine();
    ShowMessage(kViewOnlyNotice);
}

void RefuseInViewOnly() {
    ClearMessageLine();
    ShowMessage(kViewOnlyRefusal);
}
