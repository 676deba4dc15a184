// The configuration block as shipped. It has a section of its own so that
// the link step can put it at its fixed file offset; setup patches the bytes
// in the file and the door reads them back from its mapped image.
#include "door/control/config_block_data.h"

namespace {
constexpr KivraConfigBytes Shipped() {
    KivraConfigBytes b{};
    for (std::size_t i = 0; i < ConfigLayout::kSize; ++i)
        b.bytes[i] = ConfigLayout::kShippedBlock[i];
    return b;
}
}  // namespace

extern "C" __attribute__((section(".kivra_config"), used))
const KivraConfigBytes kivra_config_block = Shipped();
