#!/bin/sh
# Kivra for a BBS that bridges the caller to the door's standard input and
# output and speaks telnet itself (a "stdio" door):
#   stdio.sh NODE_FOLDER
# There is no local console then. Fatal messages go to standard error,
# kept here in kivra.log in the node folder.
set -eu
KIVRA_DIR=${KIVRA_DIR:-/opt/kivra}   # the installed door folder
export RA="${RA:-/srv/ra}"           # the folder of Config.Ra
# The caller's terminal: auto asks it at the start; utf-8 for terminals of
# today (telnet in a terminal window); cp437 for BBS terminals only.
export KIVRA_CALLER_CHARSET="${KIVRA_CALLER_CHARSET:-auto}"
# A door that only shows and never writes Users.Bbs (a co-sysop's look
# through the users); the file may then be one the door cannot write:
# export KIVRA_VIEW_ONLY=1
cd "${1:?usage: stdio.sh NODE_FOLDER}"
# No ExitInfo.Bbs (in any letter case): the BBS wrote no caller for this
# node, and the door would run for the console alone. Say so instead.
if ! find . -maxdepth 1 -type f -iname exitinfo.bbs | grep -q .; then
  echo "stdio.sh: no ExitInfo.Bbs in $PWD: no caller for this node" >&2
  exit 1
fi
export KIVRA_PORT=stdio
exec "$KIVRA_DIR/Kivra.exe" 1 2>>kivra.log
