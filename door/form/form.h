// The full-screen form and the values written into its slots.
#pragma once

void DrawForm();
void ShowUserValues();
// "User n Of m" alone, whole even with keys waiting: the number of the
// record on the form when it changed under the same values.
void ShowUserNumbers();
