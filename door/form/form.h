// The full-screen form and the values written into its slots.
#pragma once

void DrawForm();
void ShowUserValues();
