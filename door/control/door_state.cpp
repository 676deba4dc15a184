/*
 * Defines the single Door object that the door's code shares.
 */
#include "door/control/door_state.h"

DoorState Door;
