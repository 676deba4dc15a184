/*
 * Gives the run's one shared state its storage.
 */
#include "door/state/door_state.h"

// Starts from the member defaults, so CallerSecurity is 65000.
DoorState Door;
