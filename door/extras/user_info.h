// The sysop's notes about the user, from the info file.
#pragma once

void ShowUserInfo();
