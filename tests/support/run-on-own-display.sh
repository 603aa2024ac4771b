#!/bin/sh
# Runs a test program on an X display of its own, so that no other program's window takes the input
# focus from it: open menus close when their process loses the focus, and a field that cannot take the
# focus gets no keys through its window. The server (start-xvfb.sh) is ready before the program starts,
# stays up however the program's connections come and go, and is ended and waited for when the program
# ends, however it ends. The script's exit status is the program's. Without Xvfb the program runs on the
# display it was given; an Xvfb that does not start fails the run rather than sending the program to a
# shared display, where another program's window could take its focus.
command -v Xvfb >/dev/null 2>&1 || exec "$@"
# shellcheck source-path=SCRIPTDIR source=start-xvfb.sh
. "$(dirname "$0")/start-xvfb.sh"
trap 'stop_xvfb' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

if ! start_xvfb; then
    echo "run-on-own-display: no X server of its own for: $*" >&2
    exit 1
fi
DISPLAY=$XVFB_DISPLAY
export DISPLAY
"$@"
