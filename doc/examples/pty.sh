#!/bin/sh
# Kivra for a caller behind a virtual modem: a program such as socat or
# tcpser takes the connection and gives it to the BBS as a pseudo-terminal,
# the BBS's serial port. The door opens the same pseudo-terminal:
#   pty.sh NODE_FOLDER PTY
# e.g. with  mkdir -p /run/bbs
#   socat pty,link=/run/bbs/node1,raw,echo=0 tcp-listen:2323
#   pty.sh /srv/ra/node1 /run/bbs/node1
# The carrier is the virtual modem keeping its end open.
set -eu
KIVRA_DIR=${KIVRA_DIR:-/opt/kivra}   # the installed door folder
export RA="${RA:-/srv/ra}"           # the folder of Config.Ra
# The caller's terminal: auto asks it at the start; utf-8 for terminals of
# today (telnet in a terminal window); cp437 for BBS terminals only.
export KIVRA_CALLER_CHARSET="${KIVRA_CALLER_CHARSET:-auto}"
# A door that only shows and never writes Users.Bbs (a co-sysop's look
# through the users); the file may then be one the door cannot write:
# export KIVRA_VIEW_ONLY=1
cd "${1:?usage: pty.sh NODE_FOLDER PTY}"
# No ExitInfo.Bbs (in any letter case): the BBS wrote no caller for this
# node, and the door would run for the console alone. Say so instead.
if ! find . -maxdepth 1 -type f -iname exitinfo.bbs | grep -q .; then
  echo "pty.sh: no ExitInfo.Bbs in $PWD: no caller for this node" >&2
  exit 1
fi
export KIVRA_PORT="${2:?usage: pty.sh NODE_FOLDER PTY}"
# The virtual modem makes the link when it starts, in a folder that must be
# there first (/run is emptied at every boot). Say which is missing.
if [ ! -e "$KIVRA_PORT" ]; then
  folder=$(dirname "$KIVRA_PORT")
  if [ ! -d "$folder" ]; then
    echo "pty.sh: no folder $folder for the link $KIVRA_PORT:" \
      "create it (mkdir -p $folder) before the virtual modem starts" >&2
  else
    echo "pty.sh: no pseudo-terminal at $KIVRA_PORT: is the virtual modem running?" >&2
  fi
  exit 1
fi
exec "$KIVRA_DIR/Kivra.exe" 1
