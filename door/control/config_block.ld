/* Places the door's configuration block at file offset 10176 (0x27C0).
   For a position-independent executable the first read-only segment starts
   at address 0 and file offset 0, so inside it address and file offset
   agree. The section goes in front of the dynamic-linking tables, right
   after the few fixed-size notes, and is padded up to the block's address:
   the tables (hashes, symbols, relocations) grow with every function and
   table of the door, and many times over with the sanitizers' runtime, and
   would pass the block if it followed them. The first of them is the SysV
   .hash, which clang's driver asks for beside .gnu.hash (GCC's asks for
   .gnu.hash alone, so .hash is empty there and discarded). Should the
   notes ever pass it, the link fails (the location counter cannot move
   backwards) instead of moving the block. The post-build check proves the
   result. */
SECTIONS
{
  . = ALIGN(64);
  kivra_config_pad_start = .;
  .kivra_config :
  {
    . = 0x27C0 - kivra_config_pad_start;
    KEEP(*(.kivra_config))
  }
}
INSERT BEFORE .hash;
