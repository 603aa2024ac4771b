#!/bin/sh
# Checks tests/support/run-on-own-display.sh as ctest uses it: one case per run, named by the first
# argument; the second is the source folder, the third the X connection probe (XConnectionProbe.cpp).
# Exits 77 (skipped) without Xvfb, where the script runs the program on the display it was given.
set -eu
case_name=$1
script=$2/tests/support/run-on-own-display.sh
probe=$3
real_xvfb=$(command -v Xvfb) || { echo "no Xvfb: nothing to check"; exit 77; }
work=$(mktemp -d /tmp/drovaquen-own-display-check-XXXXXX)
leftovers= # processes a failed check may leave behind, ended with it
trap '[ -z "$leftovers" ] || kill $leftovers 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

wait_until() { # command...: true within 60 s
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        [ "$tries" -le 1200 ] || return 1
        sleep 0.05
    done
}

ended() { # pid: no such process, or one that only waits to be reaped
    state=
    read -r _ _ state _ 2>/dev/null <"/proc/$1/stat" || return 0
    [ "$state" = Z ]
}

server_of() { # script pid -> the pid of its Xvfb
    for stat in /proc/[0-9]*/stat; do
        read -r pid name _ parent _ 2>/dev/null <"$stat" || continue
        if [ "$parent" = "$1" ] && [ "$name" = "(Xvfb)" ]; then
            echo "$pid"
            return 0
        fi
    done
    return 1
}

case $case_name in
ServesParallelProgramsWhoseConnectionsComeAndGo)
    # Four programs at once, each connecting three times one after the other (JUCE closes its display
    # and opens it again): every connection is served, on four different displays none of them the one
    # this check was given.
    runners=
    for run in 1 2 3 4; do
        "$script" sh -c 'echo "$DISPLAY" >"$1"; exec "$2" 3' sh "$work/display$run" "$probe" \
            >"$work/out$run" 2>&1 &
        runners="$runners $!"
    done
    run=0
    for runner in $runners; do
        run=$((run + 1))
        wait "$runner" || fail "program $run: $(cat "$work/out$run")"
    done
    displays=$(cat "$work"/display?)
    [ "$(echo "$displays" | sort -u | grep -c '^:[0-9][0-9]*$')" -eq 4 ] || fail "displays: $displays"
    ! echo "$displays" | grep -qx -- "${DISPLAY:-none}" || fail "a program ran on $DISPLAY"
    ;;

EndsTheServerHoweverTheProgramEnds)
    # However the program ends, the script passes on its status and has ended the server by the time it
    # exits; when the script itself is killed (as by ctest's timeout), the kernel ends the server.
    for row in "exit-0 0" "exit-7 7" "crash 139" "script-killed 137"; do
        way=${row% *} expected=${row#* }
        rm -f "$work/started" "$work/go"
        "$script" sh -c 'echo $$ >"$1/started"
            while [ ! -e "$1/go" ]; do sleep 0.05; done
            case $2 in exit-0) exit 0 ;; exit-7) exit 7 ;; crash) kill -SEGV $$ ;; esac' \
            sh "$work" "$way" >/dev/null 2>&1 &
        runner=$!
        wait_until test -s "$work/started" || fail "$way: the program did not start"
        server=$(server_of "$runner") || fail "$way: no server beside the program"
        program=$(cat "$work/started")
        leftovers="$program $server"
        if [ "$way" = script-killed ]; then
            kill -KILL "$runner"
        else
            touch "$work/go"
        fi
        status=0
        wait "$runner" || status=$?
        [ "$status" -eq "$expected" ] || fail "$way: status $status, not $expected"
        if [ "$way" = script-killed ]; then
            wait_until ended "$server" || fail "$way: the server $server still runs"
        else
            ended "$server" || fail "$way: the server $server outlived the script"
        fi
        [ "$way" != script-killed ] || kill "$program" # still waiting for its go-ahead
        leftovers=
    done
    ;;

RetriesAServerThatDoesNotStartThenFails)
    # A server that ends before it is ready is started again; one that never starts fails the run with
    # its log, and the program does not run elsewhere.
    mkdir "$work/bin"
    cat >"$work/bin/Xvfb" <<'STUB'
#!/bin/sh
starts=$(($(cat "$STUB_STARTS" 2>/dev/null || echo 0) + 1))
echo "$starts" >"$STUB_STARTS"
if [ "$starts" -le "$STUB_FAILURES" ]; then
    echo "stub: display taken" >&2
    exit 1
fi
exec "$REAL_XVFB" "$@"
STUB
    chmod +x "$work/bin/Xvfb"
    for row in "2 0" "3 1"; do
        failures=${row% *} expected=${row#* }
        rm -f "$work/starts" "$work/display"
        status=0
        PATH="$work/bin:$PATH" STUB_STARTS="$work/starts" STUB_FAILURES=$failures REAL_XVFB=$real_xvfb \
            "$script" sh -c 'echo "$DISPLAY" >"$1"; exec "$2"' sh "$work/display" "$probe" \
            >"$work/out" 2>&1 || status=$?
        [ "$status" -eq "$expected" ] || fail "$failures failures: status $status: $(cat "$work/out")"
        if [ "$expected" -eq 0 ]; then
            [ "$(cat "$work/starts")" -eq 3 ] || fail "$failures failures: $(cat "$work/starts") starts"
            [ "$(cat "$work/display")" != "${DISPLAY:-}" ] || fail "$failures failures: ran on $DISPLAY"
        else
            [ ! -e "$work/display" ] || fail "$failures failures: the program ran on $(cat "$work/display")"
            grep -q "stub: display taken" "$work/out" || fail "$failures failures: no log: $(cat "$work/out")"
        fi
    done
    ;;

KillsAServerThatOutlivesTheEndSignal)
    # A server still running 5 s after SIGTERM is killed, and said so; the status stays the program's.
    mkdir "$work/bin"
    cat >"$work/bin/Xvfb" <<'STUB'
#!/bin/sh
trap '' TERM
echo 99 >&3
exec 3>&-
while :; do sleep 1; done
STUB
    chmod +x "$work/bin/Xvfb"
    PATH="$work/bin:$PATH" "$script" sh -c 'exit 5' >"$work/out" 2>&1 &
    runner=$!
    wait_until server_of "$runner" >/dev/null || fail "no server beside the program"
    server=$(server_of "$runner")
    leftovers="$runner $server"
    wait_until ended "$runner" || fail "the script still waits for its server"
    status=0
    wait "$runner" || status=$?
    [ "$status" -eq 5 ] || fail "status $status: $(cat "$work/out")"
    ended "$server" || fail "the server $server outlived the script"
    grep -q "still ran 5 s after SIGTERM: killed" "$work/out" || fail "not said: $(cat "$work/out")"
    ;;

*) fail "unknown case $case_name" ;;
esac
