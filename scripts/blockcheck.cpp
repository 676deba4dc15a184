// Build check: the door's executable holds the shipped configuration block at
// its fixed file offset, all 224 bytes. Any difference fails the build.
#include <cstdio>
#include <cstring>

#include "common/config_layout.h"

// Compares the file named by its one argument with the shipped block, byte for byte, and stops at
// the first difference. The exit status is 0 for a match, 1 for a file that cannot be opened, is
// too short or differs, and 2 for a wrong argument count.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: blockcheck Kivra.exe\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    char block[ConfigLayout::kSize];
    // Seeking past the end of a regular file succeeds, so it is the short read that catches a file
    // ending before the block does.
    bool ok = std::fseek(f, ConfigLayout::kFileOffset, SEEK_SET) == 0 &&
              std::fread(block, 1, sizeof block, f) == sizeof block;
    std::fclose(f);
    if (!ok) {
        std::fprintf(stderr, "%s: too short for the configuration block at %zu\n",
                     argv[1], ConfigLayout::kFileOffset);
        return 1;
    }
    for (std::size_t i = 0; i < sizeof block; ++i) {
        if (block[i] != ConfigLayout::kShippedBlock[i]) {
            std::fprintf(stderr,
                         "%s: configuration block differs at file offset %zu "
                         "(0x%02x, shipped 0x%02x)\n",
                         argv[1], ConfigLayout::kFileOffset + i,
                         static_cast<unsigned char>(block[i]),
                         static_cast<unsigned char>(ConfigLayout::kShippedBlock[i]));
            return 1;
        }
    }
    return 0;
}
