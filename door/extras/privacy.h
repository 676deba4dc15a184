// The password on the form shown as squares (private, from start-up on) or
// in clear (public), switched by the key ?.
#pragma once

void TogglePrivateMode();
