// The move commands: the move of the user file, then the form redrawn for
// the record it reached, or row 22 told why the form stayed where it is.
#pragma once

void NextUserCommand();
void PreviousUserCommand();
void FirstUserCommand();
void LastUserCommand();
// "G": the number asked for on the command line, after the write-back.
void GotoUserNumberCommand();
void NewUserCommand();
