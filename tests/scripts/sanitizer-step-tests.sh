#!/bin/sh
# Checks the order and outcome of scripts/sanitizer-tests.sh, on a copy of it whose builds, tests and
# fuzzers are stand-ins with the exit statuses of each row: the fuzzers run even after failing tests,
# and the step fails after them, naming what failed. The argument is the source folder.
set -eu
work=$(mktemp -d /tmp/drovaquen-sanitizer-step-check-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/tree/fuzz" "$work/bin"
cp "$1/scripts/sanitizer-tests.sh" "$1/scripts/common.sh" "$work/tree/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
printf '#!/bin/sh\nexit "$STUB_TESTS_STATUS"\n' >"$work/bin/ctest"
printf '#!/bin/sh\ntouch "$STUB_FUZZERS_RAN"\nexit "$STUB_FUZZERS_STATUS"\n' >"$work/tree/fuzz/run-fuzzers.sh"
chmod +x "$work/bin/cmake" "$work/bin/ctest" "$work/tree/fuzz/run-fuzzers.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# tests' status, fuzzers' status, the step's status, what its output says
for row in "8 0 1 the unit and host tests failed" "0 1 1 the fuzzers failed" "8 1 1 the fuzzers failed" \
    "0 0 0 "; do
    tests=${row%% *} row=${row#* }
    fuzzers=${row%% *} row=${row#* }
    expected=${row%% *} message=${row#* }
    rm -f "$work/fuzzers-ran"
    status=0
    PATH="$work/bin:$PATH" STUB_TESTS_STATUS=$tests STUB_FUZZERS_STATUS=$fuzzers \
        STUB_FUZZERS_RAN="$work/fuzzers-ran" "$work/tree/scripts/sanitizer-tests.sh" >"$work/out" 2>&1 || status=$?
    what="tests $tests, fuzzers $fuzzers"
    [ -e "$work/fuzzers-ran" ] || fail "$what: the fuzzers did not run: $(cat "$work/out")"
    [ "$(test "$status" -eq 0 && echo 0 || echo 1)" = "$expected" ] || fail "$what: status $status"
    if [ -n "$message" ]; then
        grep -q "$message" "$work/out" || fail "$what: no \"$message\" in: $(cat "$work/out")"
    fi
done
