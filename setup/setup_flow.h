// The run of setup: the banner, then the four colour menus and the two path
// prompts in a fixed order, each answer written into the door's executable
// as soon as it is given. There is no way back to an earlier question.
#pragma once

namespace Setup {

void ShowBanner();

// Colour field 1 to 4 (Border, Text, Value, Command).
void ColourMenu(int field);

// Path question 0 (the info file) or 1 (the macro file).
void PathPrompt(int question);

// The whole run; gives the exit code (0, also when Kivra.exe is missing;
// 1 when the file of that name is not the door).
int RunSetup();

}  // namespace Setup
