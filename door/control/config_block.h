// The six settings of the door, copied from the block in its own image.
#pragma once

void LoadConfigBlock();
