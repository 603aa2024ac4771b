#!/usr/bin/env bash
# The sanitizer step of the tests: one clang build with the address and undefined-behaviour
# sanitizers (build-fuzz/, shared with fuzz/run-fuzzers.sh) holds the fuzz targets and the test
# programs, the JUCE library, every layer library and the VST3 bundle the host tests load included.
# Runs the unit and host tests there (any sanitizer report, leaks included, fails the test), then
# replays the kept fuzz inputs and fuzzes each target briefly from a fixed seed; the fuzzers run after
# failing tests too, so that one run shows every fault. Exits non-zero, naming what failed, on any
# failure. Needs an X display for the GUI and host tests (test.sh starts one).
#
#   scripts/sanitizer-tests.sh
#   FUZZ_SEED=0 FUZZ_SECONDS=600 scripts/sanitizer-tests.sh    # a longer fuzz, see fuzz/run-fuzzers.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

build_dir="$(pwd)/${FUZZ_BUILD_DIR:-build-fuzz}"
export FUZZ_BUILD_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"

# Leaks inside system libraries only; see the file for each entry's reason.
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan-suppressions.txt:print_suppressions=0"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
export ASAN_OPTIONS="$ASAN_OPTIONS:check_initialization_order=1:strict_init_order=1"
# Stands in for the address-space cap of the tests' child processes (see tests/support/ChildProcess.h).
export ASAN_OPTIONS="$ASAN_OPTIONS:max_allocation_size_mb=4096"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# Same settings as fuzz/run-fuzzers.sh, so that its configure step below changes nothing. The
# environment above is set before building: the tests are listed by running them after each link.
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDROVAQUEN_BUILD_FUZZERS=ON -DDROVAQUEN_BUILD_TESTS=ON -DDROVAQUEN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" -j"$(build_jobs)"

echo "== sanitizer build: unit and host tests"
# JUCE opens the X libraries with dlopen and closes them at shutdown; unmapped, what they still hold
# would show as leaks of unknown origin. Loaded from the start, they stay until the leak check.
x_libraries="libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrender.so.1 libXrandr.so.2"
tests_status=0
LD_PRELOAD="$x_libraries" ctest --test-dir "$build_dir" --output-on-failure -j"$(build_jobs)" || tests_status=$?

fuzzers_status=0
fuzz/run-fuzzers.sh || fuzzers_status=$?

failed=0
if [ "$tests_status" -ne 0 ]; then
    echo "sanitizer step FAILED: the unit and host tests failed (ctest exit status $tests_status)" >&2
    failed=1
fi
if [ "$fuzzers_status" -ne 0 ]; then
    echo "sanitizer step FAILED: the fuzzers failed (exit status $fuzzers_status)" >&2
    failed=1
fi
exit "$failed"
