// Named macros from the macro file, applied to the user on the form.
#pragma once

void ApplyMacro();
