// One pass over the user file from the record after the current one, for
// the search and the report.
#pragma once

#include <cstdint>
#include <functional>

#include "door/record/user_record.h"

// Steps through the file from the record after CurrentRecordNumber in the
// order ">" would, wrapping from the last record to record 0, and calls
// visit with each record the caller may see and its number, the starting
// record last. The
// pass ends after one full round of the file, or at once when visit gives
// true; it gives whether visit ended it, and CurrentUser and
// CurrentRecordNumber are then the record visit ended on. After a full
// round CurrentUser is the starting record as read back from the file, and
// the form is redrawn when that is not what it showed. The count of users
// is taken anew at the end.
bool ScanOnePass(const std::function<bool(const UserRecord&, std::int32_t)>& visit);

// The command line as the command loop leaves it: TextColour, "Command?" and
// blanks over the rest of the prompt area.
void RestoreCommandLine();
