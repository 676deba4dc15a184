// The sysop's notes about the user on the form, from the info file: the key
// X shows the user's entry on a cleared screen, waits for a key and draws
// the form again.
#pragma once

void ShowUserInfo();
