#!/bin/sh
# Runs a test program on an X display of its own, so that no other program's window takes the input
# focus from it: open menus close when their process loses the focus, and a field that cannot take the
# focus gets no keys through its window. The server picks a free display number itself. Without Xvfb
# the program runs on the display it was given. The server ends with the program's last connection
# too, should this script be killed before it could end it.
command -v Xvfb >/dev/null 2>&1 || exec "$@"
folder=$(mktemp -d /tmp/drovaquen-display-XXXXXX) || exec "$@"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -terminate 3>"$folder/display" 2>"$folder/log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$folder"' EXIT
trap 'exit 143' TERM INT

tries=0
while ! grep -q '^[0-9][0-9]*$' "$folder/display" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "run-on-own-display: Xvfb did not start; using DISPLAY=${DISPLAY:-}" >&2
        cat "$folder/log" >&2
        "$@"
        exit $?
    fi
    sleep 0.05
done

DISPLAY=":$(head -n 1 "$folder/display")"
export DISPLAY
"$@"
