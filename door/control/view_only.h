// The view-only door (KIVRA_VIEW_ONLY): Users.Bbs is opened for reading
// only and never written. The keys that would change a record are refused
// by the command table; the moves, the search, the report, the info file
// and the password's privacy work as always.
#pragma once

inline constexpr const char* kViewOnlyNotice =
    "View only: Users.Bbs is read, never written; no user can be changed.";
inline constexpr const char* kViewOnlyRefusal = "View only: no user can be changed.";

// KIVRA_VIEW_ONLY is set to anything but empty, 0, no, off or false (in any
// letter case).
bool ViewOnlyWanted();
// Row 22 once, when the form is first shown.
void ShowViewOnlyNotice();
// Row 22 for a refused key.
void RefuseInViewOnly();
