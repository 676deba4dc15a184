// What the sysop is told of a write-back: the message on row 22 for one that
// was refused (cleared by the next that goes on), the way out of a refusal
// that waiting cannot cure, the new place of a record that was appended elsewhere, and
// the news of the user file that is said once (a journal that cannot be
// written, a file grown past the records the door can number).
#pragma once

#include "door/userfile/write_back.h"

// From now on a write-back's wait for a lock that passes a second is said
// on the message line while it goes on, and cleared when it ends.
void SayLockWaitsOnMessageLine();

// Says what result needs saying; Users.Bbs not found is fatal error 4.
// Gives whether the command that made the write-back may go on.
bool ReportWriteBack(const WriteBackResult& result);

// The write-back a command makes before it goes on, told as above.
bool WriteBackForCommand();
// The same for "Q": pressed right after a refusal that waiting cannot cure
// (a gone user, the file-size limit, a full file) that "Q" met too, it ends
// the door without writing (exit status 7, row 22 and the journal say so).
bool WriteBackForQuit();
// The same as WriteBackForCommand, and the message line cleared after it: how every scanning
// command (the search, the report) starts.
bool WriteBackAndClearMessage();

// "@" refused: the file holds as many users as the door can number.
void SayUserFileFull();

// The news of the user file not yet said, after any command.
void ReportUserFileNews();
