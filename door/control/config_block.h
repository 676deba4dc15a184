// The six settings of the door, copied from the block in its own image.
#pragma once

void LoadConfigBlock();

// A path field as a file name: the first 79 characters, trailing blanks
// removed; empty when the field names no file.
#include <string>
std::string ConfigPathToFileName(const std::string& field);
