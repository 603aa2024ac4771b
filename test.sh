#!/usr/bin/env bash
# Builds everything with the tests and runs them (GUI tests under Xvfb). First the sanitizer step
# (scripts/sanitizer-tests.sh: the tests again, and the fuzzers, in a clang build with the address and
# undefined-behaviour sanitizers), then the main gcc run, whose ctest summary closes the output.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

install_missing_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release -DDROVAQUEN_BUILD_TESTS=ON -DDROVAQUEN_BUILD_BENCHMARKS=ON \
    -DDROVAQUEN_WARNINGS_AS_ERRORS=ON
cmake --build build/test -j"$(build_jobs)"

# A private X display for the test programs that talk to one without showing windows (those that show
# windows start a display of their own). -noreset: by default the server resets whenever its last
# client leaves, and drops a program that connects during the reset.
if [ -z "${DISPLAY:-}" ]; then
    for attempt in 1 2 3 4 5; do
        display=":$((90 + RANDOM % 400))"
        Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        xvfb_pid=$!
        sleep 1
        kill -0 "$xvfb_pid" 2>/dev/null && break # else that display was taken: try another
    done
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY="$display"
fi

# The sanitizer step first, so that the main run's ctest summary closes the output.
scripts/sanitizer-tests.sh

ctest --test-dir build/test --output-on-failure -j"$(build_jobs)"
