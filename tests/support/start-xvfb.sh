# shellcheck shell=sh
# Starts and stops a private Xvfb; sourced by run-on-own-display.sh and test.sh (POSIX sh).
#
# start_xvfb FOLDER returns once the server accepts connections. With -displayfd the server picks a free
# display number itself and writes it only when it is ready to serve, so nothing is guessed or polled
# and no other server's display is taken. A server that ends before it is ready (the number it chose was
# taken meanwhile, or it could not start) is tried again, three starts in all. On success XVFB_PID and
# XVFB_DISPLAY (":N") are set; else the last start's log goes to standard error and the status is 1.
# FOLDER, empty and private, holds the pipe the number comes through and the server's log.
#
# The server stays up while clients come and go (-noreset, and no -terminate: JUCE closes its display
# and opens it again, when a plug-in module is unloaded and loaded for one), until stop_xvfb ends it and
# waits for it. Should the shell that started it be killed before it can do that, the kernel ends the
# server as well (setpriv's parent-death signal, where setpriv exists).

start_xvfb() {
    xvfb_folder=$1
    set -- Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset
    if command -v setpriv >/dev/null 2>&1; then
        set -- setpriv --pdeathsig KILL "$@"
    fi
    xvfb_start=0
    while [ "$xvfb_start" -lt 3 ]; do
        xvfb_start=$((xvfb_start + 1))
        rm -f "$xvfb_folder/ready"
        mkfifo "$xvfb_folder/ready" || return 1
        "$@" 3>"$xvfb_folder/ready" >"$xvfb_folder/log" 2>&1 &
        XVFB_PID=$!
        # Returns with the number, or at the end of the pipe when the server ended without one.
        xvfb_number=
        read -r xvfb_number <"$xvfb_folder/ready" || true
        case $xvfb_number in
            '' | *[!0-9]*) stop_xvfb ;;
            *)
                # shellcheck disable=SC2034 # read by the script that sourced this file
                XVFB_DISPLAY=":$xvfb_number"
                return 0
                ;;
        esac
    done
    echo "Xvfb did not start ($xvfb_start attempts); the last one's log:" >&2
    cat "$xvfb_folder/log" >&2
    return 1
}

stop_xvfb() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    fi
}
