// Named macros from the sysop's macro file, applied to the user on the form:
// the key M asks for a name, and every macro of that name in the file sets
// its fields of CurrentUser, each redrawn in its slot at once.
#pragma once

#include <string>

#include "door/record/user_record.h"

void ApplyMacro();

// The scan alone: applies every macro named name (compared upper-cased) in
// the file to user, redrawing each field it sets. False when the file
// cannot be opened.
bool ApplyMacroFile(const std::string& fileName, const std::string& name, UserRecord& user);
