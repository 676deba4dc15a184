// The idle caller's clock. A remote caller who presses no key for
// Door.IdleTimeoutSeconds at any wait is warned on row 22 shortly before,
// then the door ends the way its owner set (as "Q" ends it). The sysop at
// the console in LocalMode is never timed out.
#pragma once

#include <string>

// How the door ends for an idle caller; until it is set nobody is timed out.
void IdleSetEnd(void (*end)());

// A wait begins, or a key came from either side: the time starts again,
// and a warning shown is taken off row 22.
void IdleRestart();

// Called in every pass of every wait: warns, or ends the door, when due.
void IdleWatch();

// Row 22 on both sides changed to text without moving the place the wait's
// typing goes to: what the idle end says while it waits for a lock.
void IdleShowMessage(const std::string& text);
