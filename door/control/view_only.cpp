/*
 * Reads the view-only switch from the environment and shows the two view-only messages on a
 * cleared message line.
 */
#include "door/control/view_only.h"

#include <string>

#include "door/console/remote.h"
#include "platform/files.h"

bool ViewOnlyWanted() {
    std::string value = Platform::GetEnvironment("KIVRA_VIEW_ONLY");
    for (char& c : value)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Other text, a value with blanks around it included, leaves the mode off.
    return value == "1" || value == "yes" || value == "on";
}

void ShowViewOnlyNotice() {
    ClearMessageLine();
    ShowMessage(kViewOnlyNotice);
}

void RefuseInViewOnly() {
    ClearMessageLine();
    ShowMessage(kViewOnlyRefusal);
}
