/* Places the door's configuration block at file offset 10176 (0x27C0).
   For a position-independent executable the first read-only segment starts
   at address 0 and file offset 0, so inside it address and file offset
   agree. The section follows the dynamic-linking tables in that segment and
   is padded in front up to the block's address; if those tables ever grow
   past it the link fails (the location counter cannot move backwards)
   instead of moving the block. The post-build check proves the result. */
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
INSERT AFTER .rela.plt;
