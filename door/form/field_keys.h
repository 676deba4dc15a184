// Which command key edits which field of CurrentUser, and where.
#pragma once

#include <cstdint>

// Runs the editor of the field of key (N, L, P, B, H, Z, S, U, D, T, C, A,
// I, J, E, O, V); any other key does nothing.
void EditUserField(std::uint8_t key);
