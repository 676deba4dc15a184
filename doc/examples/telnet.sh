#!/bin/sh
# Kivra for a telnet caller whose TCP connection the BBS hands down open:
#   telnet.sh NODE_FOLDER FD
# FD is the socket's descriptor number, as the BBS passes it. Started from
# inetd, or from  socat tcp-listen:2323,fork exec:'telnet.sh ...',nofork,
# the socket is standard input and output (FD 0, the default): it moves to
# descriptor 3, and the door's console goes to /dev/null so that nothing
# meant for the console reaches the caller. A fatal message, shown on the
# console, is then kept by the door's journal ("ended, code 4: ..."):
# kivra.log in the node folder, with standard error, unless KIVRA_JOURNAL
# names another journal.
set -eu
KIVRA_DIR=${KIVRA_DIR:-/opt/kivra}   # the installed door folder
export RA="${RA:-/srv/ra}"           # the folder of Config.Ra
# The caller's terminal: auto asks it at the start; utf-8 for terminals of
# today (telnet in a terminal window); cp437 for BBS terminals only.
export KIVRA_CALLER_CHARSET="${KIVRA_CALLER_CHARSET:-auto}"
# A door that only shows and never writes Users.Bbs (a co-sysop's look
# through the users); the file may then be one the door cannot write:
# export KIVRA_VIEW_ONLY=1
cd "${1:?usage: telnet.sh NODE_FOLDER [FD]}"
# No ExitInfo.Bbs (in any letter case): the BBS wrote no caller for this
# node, and the door would run for the console alone. Say so instead.
if ! find . -maxdepth 1 -type f -iname exitinfo.bbs | grep -q .; then
  echo "telnet.sh: no ExitInfo.Bbs in $PWD: no caller for this node" >&2
  exit 1
fi
export KIVRA_JOURNAL="${KIVRA_JOURNAL:-$PWD/kivra.log}"
fd=${2:-0}
if [ "$fd" = 0 ]; then
  exec 3<&0 </dev/null >/dev/null 2>>kivra.log
  fd=3
fi
export KIVRA_PORT="fd:$fd"
exec "$KIVRA_DIR/Kivra.exe" 1
