// The journal's lines for Users.Bbs (door/state/journal.h): what a
// write-back changed, field by field with the old and the new value, and a
// new user appended. A password is journalled as changed, never its value.
#pragma once

#include <string>

#include "door/userfile/write_back.h"

// The entry of a write-back that wrote something; empty for one that did not.
std::string ChangeJournalEntry(const WriteBackResult& result);
// Writes it; true when written, or when there was nothing to write.
bool JournalWriteBack(const WriteBackResult& result);
