// The journal of changes: with KIVRA_JOURNAL naming a file, one line is
// appended for every write-back that changed a user, one for every new
// user, one for every end with a code other than 0. Each line starts with
// the time in UTC and the caller's security, and is written whole in one
// append as it happens, so lines of several nodes sharing one journal never
// mix. The journal is never required: a line that cannot be written is
// lost, and the door goes on.
#pragma once

#include <string>
#include <string_view>

// Reads KIVRA_JOURNAL and, when it names a file, has every end with a code
// journalled.
void JournalStart();
bool JournalEnabled();

// Appends one entry after the time and the caller's security. True when
// the line was written (or no journal is kept).
bool JournalWrite(const std::string& entry);

// A text of the record as the journal writes it: in double quotes, a quote,
// a backslash and control bytes escaped, so that one line stays one line.
std::string JournalQuoted(std::string_view text);
