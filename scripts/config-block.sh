# The door's settings across an install, for `cmake --install` and the
# Debian package's maintainer scripts (which carry a copy of this file):
# the 224-byte configuration block at file offset 10176 of Kivra.exe, where
# setup writes the colours and the paths of the info and macro files.
# POSIX sh and the tools every Debian system has (dd, od, cmp).

# The block is 7 pieces of 32 bytes, starting at piece 318 (10176 = 318 * 32).
kivra_block_piece=32
kivra_block_start=318
kivra_block_pieces=7

# kivra_block_valid FILE [OFFSET]: true when FILE holds a configuration
# block at OFFSET (10176, the door's; 0 for a saved block), as setup leaves
# it: the six length bytes (9, 9, 9, 9, 91, 91), each colour field a colour
# sequence ESC [0;b;3cm (b 0 or 1, c 0 to 7), each path field printable
# characters only. Any other file's bytes are never carried into a door.
kivra_block_valid() {
  # One decimal number a byte, 224 of them, or fewer when the file is short.
  # shellcheck disable=SC2046
  set -- $(od -An -v -tu1 -j "${2:-10176}" -N 224 "$1" 2>/dev/null)
  [ $# -eq 224 ] || return 1
  kivra_i=0
  for kivra_b in "$@"; do
    if [ $kivra_i -lt 40 ]; then
      case $((kivra_i % 10)) in
        0) [ "$kivra_b" -eq 9 ] ;;
        1) [ "$kivra_b" -eq 27 ] ;;               # ESC
        2) [ "$kivra_b" -eq 91 ] ;;               # [
        3) [ "$kivra_b" -eq 48 ] ;;               # 0
        4 | 6) [ "$kivra_b" -eq 59 ] ;;           # ;
        5) [ "$kivra_b" -eq 48 ] || [ "$kivra_b" -eq 49 ] ;;   # 0 or 1
        7) [ "$kivra_b" -eq 51 ] ;;               # 3
        8) [ "$kivra_b" -ge 48 ] && [ "$kivra_b" -le 55 ] ;;   # 0 to 7
        9) [ "$kivra_b" -eq 109 ] ;;              # m
      esac || return 1
    elif [ $kivra_i -eq 40 ] || [ $kivra_i -eq 132 ]; then
      [ "$kivra_b" -eq 91 ] || return 1
    else
      [ "$kivra_b" -ge 32 ] && [ "$kivra_b" -le 126 ] || return 1
    fi
    kivra_i=$((kivra_i + 1))
  done
  return 0
}

# kivra_block_save DOOR SAVED: copies DOOR's block into the file SAVED.
# 0 when saved; 1 when DOOR holds no valid block (SAVED is removed then);
# 2 when the copy failed.
kivra_block_save() {
  rm -f "$2"
  kivra_block_valid "$1" || return 1
  dd if="$1" of="$2" bs=$kivra_block_piece skip=$kivra_block_start count=$kivra_block_pieces \
    2>/dev/null || { rm -f "$2"; return 2; }
  [ "$(od -An -v -tu1 "$2" | wc -w)" -eq 224 ] || { rm -f "$2"; return 2; }
  return 0
}

# kivra_block_put SAVED DOOR: writes the saved block into DOOR at its offset,
# then reads it back. 0 when DOOR holds it; 1 when SAVED is no valid block
# of 224 bytes or DOOR holds none to replace (DOOR is left alone then); 2
# when the write failed.
kivra_block_put() {
  [ "$(od -An -v -tu1 "$1" 2>/dev/null | wc -w)" -eq 224 ] && kivra_block_valid "$1" 0 &&
    kivra_block_valid "$2" || return 1
  kivra_block_back="$1.back"
  dd if="$1" of="$2" bs=$kivra_block_piece seek=$kivra_block_start count=$kivra_block_pieces \
    conv=notrunc 2>/dev/null || return 2
  dd if="$2" of="$kivra_block_back" bs=$kivra_block_piece skip=$kivra_block_start \
    count=$kivra_block_pieces 2>/dev/null || return 2
  cmp -s "$1" "$kivra_block_back" || { rm -f "$kivra_block_back"; return 2; }
  rm -f "$kivra_block_back"
  return 0
}
