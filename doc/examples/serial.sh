#!/bin/sh
# Kivra for a caller on a serial line: a modem on /dev/ttyS0, a USB serial
# adapter. The BBS runs it for the caller on line:
#   serial.sh NODE_FOLDER PORT
# NODE_FOLDER holds the ExitInfo.Bbs the BBS wrote for this caller. PORT 1
# is /dev/ttyS0, 2 is /dev/ttyS1; for any other device name it instead:
#   KIVRA_PORT=/dev/ttyUSB0 serial.sh /srv/ra/node1 1
set -eu
KIVRA_DIR=${KIVRA_DIR:-/opt/kivra}   # the installed door folder
export RA="${RA:-/srv/ra}"           # the folder of Config.Ra
# The caller's terminal: cp437 for BBS terminals (SyncTERM, NetRunner);
# utf-8 for terminals of today; auto asks the terminal at the start.
export KIVRA_CALLER_CHARSET="${KIVRA_CALLER_CHARSET:-cp437}"
# A door that only shows and never writes Users.Bbs (a co-sysop's look
# through the users); the file may then be one the door cannot write:
# export KIVRA_VIEW_ONLY=1
cd "${1:?usage: serial.sh NODE_FOLDER PORT}"
# No ExitInfo.Bbs (in any letter case): the BBS wrote no caller for this
# node, and the door would run for the console alone. Say so instead.
if ! find . -maxdepth 1 -type f -iname exitinfo.bbs | grep -q .; then
  echo "serial.sh: no ExitInfo.Bbs in $PWD: no caller for this node" >&2
  exit 1
fi
exec "$KIVRA_DIR/Kivra.exe" "${2:?usage: serial.sh NODE_FOLDER PORT}"
