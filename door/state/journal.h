// The journal of changes: with KIVRA_JOURNAL naming a file, one line is
// appended for every write-back that changed a user, one for every new
// user, and one for every end of the door, whatever its status. Each line
// starts with the time in UTC, the node (the door's working folder) and its
// port, and the caller's security, and is written whole in one append under
// a lock on the end of the file, so lines of several nodes sharing one
// journal never mix and a line that does not fit leaves nothing behind. The
// journal is never required: a line that cannot be written is dropped and
// the door goes on; at its end, once the console is restored, the lines
// dropped are counted on standard error (unless that is the caller's line).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Reads KIVRA_JOURNAL and, when it names a file, has every end journalled,
// an end by SIGTERM, SIGINT or SIGQUIT too. Until start-up knows them, the
// port and the caller's security are written as "?".
void JournalStart();
// The caller's security, as soon as the drop file has given it.
void JournalSetSecurity(std::uint16_t security);
// The port: "local" in local mode, else the port number.
void JournalSetPort(const std::string& port);
bool JournalEnabled();

// Appends one entry after the time, the node, the port and the caller's
// security. True when the line was written (or no journal is kept); the
// command layer says a false once on row 22.
bool JournalWrite(const std::string& entry);

// A text of the record as the journal writes it: in double quotes, a quote,
// a backslash and control bytes escaped, so that one line stays one line.
std::string JournalQuoted(std::string_view text);
