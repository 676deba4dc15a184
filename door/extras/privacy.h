// The password shown as blocks or in clear.
#pragma once

void TogglePrivateMode();
