// The block's bytes in the program image (see config_block.ld).
#pragma once

#include <cstddef>

#include "common/config_layout.h"

struct KivraConfigBytes {
    char bytes[ConfigLayout::kSize];
};
static_assert(sizeof(KivraConfigBytes) == ConfigLayout::kSize);
static_assert(alignof(KivraConfigBytes) == 1);

// The section is named on the declaration too: every translation unit that
// sees the block must agree where it lives.
extern "C" __attribute__((section(".kivra_config"))) const KivraConfigBytes kivra_config_block;
