// The idle caller's clock. A remote caller who presses no key for
// Door.IdleTimeoutSeconds at any wait, or whose line takes no byte of the
// door's output for that long, is warned on row 22 shortly before, then the
// door ends the way its owner set (as "Q" ends it). The sysop at the console
// in LocalMode is never timed out.
#pragma once

#include <string>

// How the door ends for an idle caller; until it is set nobody is timed out.
// Also asks the caller's line to notice a dead TCP peer within the limit.
void IdleSetEnd(void (*end)());

// The caller's line has taken no byte for the idle limit: his keys do not
// make him an active caller.
bool IdleLineStalled();

// A wait begins, or a key came from either side: the time starts again,
// and a warning shown is taken off row 22.
void IdleRestart();

// Called in every pass of every wait: warns, or ends the door, when due.
void IdleWatch();

// Row 22 on both sides changed to text without moving the place the wait's
// typing goes to: what the idle end says while it waits for a lock.
void IdleShowMessage(const std::string& text);
