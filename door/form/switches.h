// The nine user switches and the four flag sets.
#pragma once

#include <cstdint>

void ShowSwitch(std::uint8_t value, std::uint8_t bit, int index);
void ToggleSwitch(std::uint8_t bit);
void ToggleSwitch2(std::uint8_t bit);
void EditFlags();
void EditFlagSet(int n);
