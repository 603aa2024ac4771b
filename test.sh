#!/usr/bin/env bash
# Builds everything with the tests and runs them (GUI tests under Xvfb, fuzzers briefly when clang is here).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

install_missing_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release -DDROVAQUEN_BUILD_TESTS=ON -DDROVAQUEN_BUILD_BENCHMARKS=ON
cmake --build build/test -j"$(build_jobs)"

# A private X display for the tests that open real windows.
if [ -z "${DISPLAY:-}" ]; then
    display=":$((90 + RANDOM % 100))"
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY="$display"
    sleep 1
fi

ctest --test-dir build/test --output-on-failure -j"$(build_jobs)"

if command -v clang++ >/dev/null 2>&1 && [ -x fuzz/run-fuzzers.sh ]; then
    fuzz/run-fuzzers.sh
fi
