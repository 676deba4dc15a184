// The six settings, copied once at start-up from the block in the program
// image. The bytes are read through a volatile pointer so the compiler
// cannot fold in the values it saw at build time: setup changes them in the
// file afterwards.
#include "door/control/config_block.h"

#include "common/config_layout.h"
#include "door/control/config_block_data.h"
#include "door/state/door_state.h"

namespace {

std::string StringAt(std::size_t blockOffset) {
    const volatile char* block = kivra_config_block.bytes;
    std::size_t length = static_cast<unsigned char>(block[blockOffset]);
    if (blockOffset + 1 + length > ConfigLayout::kSize)
        length = ConfigLayout::kSize - blockOffset - 1;
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i) text[i] = block[blockOffset + 1 + i];
    return text;
}

}  // namespace

void LoadConfigBlock() {
    Door.BorderColour = StringAt(ConfigLayout::kBorderColour.blockOffset);
    Door.TextColour = StringAt(ConfigLayout::kTextColour.blockOffset);
    Door.ValueColour = StringAt(ConfigLayout::kValueColour.blockOffset);
    Door.CommandColour = StringAt(ConfigLayout::kCommandColour.blockOffset);
    Door.InfoFilePath = StringAt(ConfigLayout::kInfoFilePath.blockOffset);
    Door.MacroFilePath = StringAt(ConfigLayout::kMacroFilePath.blockOffset);
}
