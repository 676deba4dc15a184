// One pass over the user file from the record after the current one, for
// the search and the report.
#pragma once

#include <functional>

// Steps CurrentUser and CurrentRecordNumber through the file in the order
// ">" would, wrapping from the last record to record 0, and calls visit for
// each record the caller may see, the starting record last. The pass ends
// after one full round of the file, or at once when visit gives true; it
// gives whether visit ended it. After a full round CurrentUser is the
// starting record as read back from the file, and the form is redrawn when
// that is not what it showed. The count of users is taken anew at the end.
bool ScanOnePass(const std::function<bool()>& visit);

// The command line as the command loop leaves it: TextColour, "Command?" and
// blanks over the rest of the prompt area.
void RestoreCommandLine();
