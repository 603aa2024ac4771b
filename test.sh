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
# windows start a display of their own), started and ended as those are (tests/support/start-xvfb.sh).
if [ -z "${DISPLAY:-}" ]; then
    source tests/support/start-xvfb.sh
    trap stop_xvfb EXIT
    start_xvfb
    export DISPLAY="$XVFB_DISPLAY"
fi

# The sanitizer step first, so that the main run's ctest summary closes the output.
scripts/sanitizer-tests.sh

ctest --test-dir build/test --output-on-failure -j"$(build_jobs)"
