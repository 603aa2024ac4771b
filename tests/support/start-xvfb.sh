# shellcheck shell=sh
# Starts and stops a private Xvfb; sourced by run-on-own-display.sh and test.sh (POSIX sh).
#
# start_xvfb returns once the server accepts connections. With -displayfd the server picks a free
# display number itself and writes it only when it is ready to serve, so nothing is guessed or polled
# and no other server's display is taken. A server that ends before it is ready (the number it chose was
# taken meanwhile, or it could not start) is tried again, three starts in all. On success XVFB_PID and
# XVFB_DISPLAY (":N") are set; else the last start's log goes to standard error and the status is 1.
# The pipe the number comes through and the log lie in a temporary folder that is gone by the time
# start_xvfb returns (the server keeps its log open), so a killed caller leaves nothing behind.
#
# The server stays up while clients come and go (-noreset, and no -terminate: JUCE closes its display
# and opens it again, when a plug-in module is unloaded and loaded for one), until stop_xvfb ends it and
# waits for it. Should the shell that started it be killed before it can do that, the kernel ends the
# server as well (setpriv's parent-death signal, where setpriv exists).

start_xvfb() {
    xvfb_folder=$(mktemp -d "${TMPDIR:-/tmp}/drovaquen-display-XXXXXX") || return 1
    set -- Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset
    if command -v setpriv >/dev/null 2>&1; then
        set -- setpriv --pdeathsig KILL "$@"
    fi
    xvfb_start=0
    while [ "$xvfb_start" -lt 3 ]; do
        xvfb_start=$((xvfb_start + 1))
        rm -f "$xvfb_folder/ready"
        mkfifo "$xvfb_folder/ready" || break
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
                rm -rf "$xvfb_folder"
                return 0
                ;;
        esac
    done
    echo "Xvfb did not start ($xvfb_start attempts); the last one's log:" >&2
    cat "$xvfb_folder/log" >&2
    rm -rf "$xvfb_folder"
    return 1
}

# Ends the server with SIGTERM, which lets it remove its socket. One still running 5 s later (stuck in
# its shutdown, or it missed the signal) is killed, and said so, so that it cannot hold up the test.
stop_xvfb() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        xvfb_wait=0
        while xvfb_running "$XVFB_PID"; do
            if [ "$xvfb_wait" -ge 50 ]; then
                echo "Xvfb (process $XVFB_PID) still ran 5 s after SIGTERM: killed" >&2
                kill -KILL "$XVFB_PID" 2>/dev/null || true
                break
            fi
            sleep 0.1
            xvfb_wait=$((xvfb_wait + 1))
        done
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    fi
}

# True while the process runs: not gone, not waiting to be reaped (the shell may reap it at any time,
# after which its number could in principle be another process's: that one would not be "Xvfb").
xvfb_running() {
    xvfb_state=
    read -r _ xvfb_name xvfb_state _ 2>/dev/null <"/proc/$1/stat" || return 1
    [ "$xvfb_name" = "(Xvfb)" ] && [ "$xvfb_state" != Z ]
}
