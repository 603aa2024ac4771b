#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the sanitizers in build-fuzz/, replays every kept
# regression input, then fuzzes each target briefly from its seed corpus. Exits non-zero on any
# crash, leak or sanitizer report.
#
#   fuzz/run-fuzzers.sh                          # FUZZ_RUNS inputs per target, fixed seed: repeatable
#   FUZZ_SEED=0 FUZZ_SECONDS=600 fuzz/run-fuzzers.sh    # longer runs, random seed
#   FUZZ_JOBS=4 FUZZ_SEED=0 FUZZ_SECONDS=3600 fuzz/run-fuzzers.sh
#   FUZZ_TARGETS=preset_fuzzer FUZZ_BUILD_DIR=build-fuzz-presets fuzz/run-fuzzers.sh
#
# To run both targets at once, start one script per target, each with its own FUZZ_BUILD_DIR.
#
# FUZZ_SEED is libFuzzer's -seed (0: a random one). By default each target runs FUZZ_RUNS inputs from
# a fixed seed, so a CI run from a clean folder does the same thing every time; FUZZ_SECONDS runs by
# time instead (and then without a cap on the number of inputs unless FUZZ_RUNS is set too).
#
# New inputs found while fuzzing go to build-fuzz/corpus/<target> (kept for the next run when it
# is a random or a timed one); a crashing input is written to
# build-fuzz/artifacts/ and belongs in fuzz/regressions/{state,presets}/ once the fault is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="$(pwd)/${FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${FUZZ_SECONDS:-}"
runs="${FUZZ_RUNS:-$([ -n "$seconds" ] && echo -1 || echo 10000)}"
seed="${FUZZ_SEED:-1}"
jobs="${FUZZ_JOBS:-1}"
read -r -a targets <<<"${FUZZ_TARGETS:-state_fuzzer preset_fuzzer}"

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDROVAQUEN_BUILD_FUZZERS=ON -DDROVAQUEN_BUILD_TESTS=ON -DDROVAQUEN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

corpus_of() { # target -> folder name under fuzz/corpus and fuzz/regressions
    case "$1" in
        state_fuzzer) echo state ;;
        preset_fuzzer) echo presets ;;
    esac
}

mkdir -p "$build_dir/artifacts"
# Each fuzzer makes its temporary HOME here; a crashed run cannot remove its own.
export TMPDIR="$build_dir/tmp"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
for target in "${targets[@]}"; do
    name="$(corpus_of "$target")"
    binary="$build_dir/fuzz/$target"

    # Every kept regression input, run once each, whatever its size.
    shopt -s nullglob
    regressions=(fuzz/regressions/"$name"/*)
    shopt -u nullglob
    if [ "${#regressions[@]}" -gt 0 ]; then
        echo "== $target: ${#regressions[@]} regression inputs"
        "$binary" -timeout=20 "${regressions[@]}"
    fi

    # Then fuzzing, from a working copy of the seed corpus so the repository stays as it is.
    work="$build_dir/corpus/$name"
    # A repeatable run starts from the seed corpus alone; longer runs build on what earlier ones found.
    [ "$seed" = 0 ] || [ -n "$seconds" ] || rm -rf "$work"
    mkdir -p "$work"
    cp -n fuzz/corpus/"$name"/* "$work"/ 2>/dev/null || true
    echo "== $target: fuzzing, seed $seed, ${seconds:-no} time limit, ${runs} runs"
    limits=(-runs="$runs" -seed="$seed")
    [ -z "$seconds" ] || limits+=(-max_total_time="$seconds")
    parallel=()
    if [ "$jobs" -gt 1 ]; then
        parallel=(-jobs="$jobs" -workers="$jobs")
    fi
    # From the build folder, where parallel jobs leave their fuzz-N.log files.
    (cd "$build_dir" && "$binary" "${limits[@]}" -max_len=16384 -timeout=20 -rss_limit_mb=2048 \
        "${parallel[@]}" -print_final_stats=1 -artifact_prefix="$build_dir/artifacts/$target-" "$work")
done
echo "fuzzers: no crash, leak or sanitizer report"
