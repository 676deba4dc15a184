// The full-screen form and the values written into its slots.
#pragma once

void DrawForm();
// Stops early when a key waits, so type-ahead is not slowed down; a redraw
// that must be whole passes false.
void ShowUserValues(bool stopAtKey = true);
// "User n Of m" alone, whole even with keys waiting: the number of the
// record on the form when it changed under the same values.
void ShowUserNumbers();
