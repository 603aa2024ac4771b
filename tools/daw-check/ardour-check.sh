#!/usr/bin/env bash
# Checks that a real DAW hosts the VST3 bundle, headless: Ardour 7 scans it, runs it on a stereo track, saves
# the session, reopens it with the plug-in and its parameters restored, and renders through it. Then Ardour's
# own preset flows, each independent of the others:
#   program: a factory program chosen from Ardour's preset list, Threshold moved after it, the session saved
#            and reopened in a new process: every parameter and the track's peak are as saved (the move kept);
#   preset:  an Ardour preset saved, every parameter it sets moved, the preset loaded back: the load returns
#            within a time limit and the parameters and the peak are the preset's again;
#   programs: with a few user presets besides the factory ones, Ardour lists every preset file as a program,
#            and choosing each name of its list sets the parameters of the preset file of that name;
#   removal: 10 runs of 30 cycles each: the plug-in inserted, a program chosen and the plug-in removed at
#            once; no run may crash.
# ardour-check.lua says what each phase does. ctest runs this on the built bundle (tests/daw); by hand:
#
#   apt-get install --no-install-recommends ardour      # Debian 12: Ardour 7.3 with ardour7-lua
#   tools/daw-check/ardour-check.sh "<build>/DrovaQuen_artefacts/Release/VST3/Drova Quen.vst3" [--no-export]
#
# Builds nothing. Everything runs in a temporary HOME (removed afterwards unless KEEP_HOME=1) with the factory
# presets installed in it, with Ardour's "None (Dummy)" audio backend and an Xvfb display of its own (where
# Xvfb is installed). Every Ardour run is bounded by DAWCHECK_TIMEOUT seconds (default 90): one that runs out
# of time is killed and reported as a hang, naming the step it hung in. DAWCHECK_PRELOAD names a library to
# preload into the scanner and the Ardour runs (ctest's: the tests' loopback-only name resolver). The logs are
# kept in a folder of their own (DAWCHECK_LOGS, else a new one under /tmp), named at the end. --no-export
# skips the offline render.
# Exits 0 when every flow passed, 1 when any failed (the last lines list what failed; a crash prints its exit
# status 128+signal), 2 on wrong use, 77 when Ardour is not installed (ctest counts that as skipped).
set -u

# Ardour 7.3's AVX-512 buffer mixing (x86_avx512f_mix_buffers_no_gain, used when reading ports for an export)
# writes up to 7 floats past its destination when the two buffers differ in alignment within 64 bytes, which
# corrupts the heap in about 1 export in 3 to 5, with or without any plug-in. 127 keeps Ardour on its AVX
# routines, which do not overrun.
export ARDOUR_FPU_FLAGS=127

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../../scripts/common.sh
source "$here/../../scripts/common.sh"
# shellcheck source=../../tests/support/start-xvfb.sh
source "$here/../../tests/support/start-xvfb.sh"
bundle="${1:-}"
runExport=1
[[ "${2:-}" == "--no-export" ]] && runExport=0
limit="${DAWCHECK_TIMEOUT:-90}"

if [[ -z "$bundle" || ! -d "$bundle" ]]; then
    echo "usage: $0 <path/to/Drova Quen.vst3> [--no-export]" >&2
    exit 2
fi
bundle="$(cd "$bundle" && pwd)"
luaHost=/usr/bin/ardour7-lua
scanner=/usr/lib/ardour7/ardour-vst3-scanner
for tool in "$luaHost" "$scanner"; do
    [[ -x "$tool" ]] || { echo "SKIPPED: missing $tool: apt-get install --no-install-recommends ardour" >&2; exit 77; }
done

export HOME
HOME="$(mktemp -d -t daw-check.XXXXXX)"
# shellcheck disable=SC2317 # run by the EXIT trap
cleanUp() {
    stop_xvfb
    [[ "${KEEP_HOME:-0}" == 1 ]] || rm -rf "$HOME"
}
trap cleanUp EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Ardour opens no window here, but the plug-in connects to the X display (to ":0" when DISPLAY is unset) and
# ends with its process when that server goes away: a server of the check's own lives as long as the check.
if command -v Xvfb >/dev/null 2>&1; then
    start_xvfb || { echo "FAILED: no X display of the check's own" >&2; exit 1; }
    export DISPLAY="$XVFB_DISPLAY"
else
    echo "note: no Xvfb; the plug-in uses the display ${DISPLAY:-:0 (DISPLAY is unset)}"
fi
logs="${DAWCHECK_LOGS:-$(mktemp -d -t daw-check-logs.XXXXXX)}"
mkdir -p "$HOME/.vst3" "$logs" "$HOME/sessions"
# A reused log folder keeps no log of an earlier check's run that this one does not repeat.
rm -f "$logs"/{scan,create,verify,export,program-create,program-verify,preset,programs}.log \
    "$logs"/removal-*.log
# Hosts find a bundle's module by the bundle's name: the copy is named after its module, whatever the given
# folder is called.
module="$(basename "$bundle"/Contents/x86_64-linux/*.so .so)"
installed="$HOME/.vst3/$module.vst3"
cp -r "$bundle" "$installed"
# Ardour treats a cache entry as stale unless it is newer than the module; the scanner stamps the cache with
# whole seconds, so a bundle copied within the same second would be skipped as "Updated". Backdate the copy.
find "$installed" -exec touch -d "@$(($(date +%s) - 60))" {} +
# The programs Ardour lists as the plug-in's presets are "Initial Patch" and these.
export DAWCHECK_FACTORY_PRESETS
DAWCHECK_FACTORY_PRESETS="$(install_factory_presets)"
cd "$HOME" || exit 1
preload=()
[[ -n "${DAWCHECK_PRELOAD:-}" ]] && preload=("LD_PRELOAD=$DAWCHECK_PRELOAD${LD_PRELOAD:+:$LD_PRELOAD}")

failures=()
step() { echo "== $*"; }
bad() { echo "FAIL: $*"; failures+=("$*"); }

# The check's own lines, and Ardour's lines about the plug-in, its loading or the engine that a reader should
# see besides.
checkLines='^(backend|scanned|plug-in|param|latency|rolling|export|program|preset|session|removal|step|'
checkLines+='DAWCHECK)'
showNotable() {
    grep -aiE 'vst3|drova|kestrune|plugin|plug-in|error|warn|latency|crash|fail|abort|corrupt|free\(\)' "$1" |
        grep -avE "MP3 .*encoder is not available|$checkLines" | sed 's/^/   | /'
}

# Runs a command bounded by the time limit; says how it ended in $ended ("" when it exited 0).
bounded() {
    local started=$SECONDS
    timeout -k 10 "$limit" env "${preload[@]}" "$@"
    local rc=$?
    ended=""
    if (((rc == 124 || rc == 137) && SECONDS - started >= limit)); then
        ended="HANG: did not finish within $limit s and was killed"
    elif ((rc > 128)); then
        ended="crashed: exit status $rc (signal $((rc - 128)))"
    elif ((rc != 0)); then
        ended="exited with $rc"
    fi
}

# Ardour scans VST3 bundles out of process with this tool and caches the result; ardour7-lua then only
# reads that cache (it never scans by itself).
step "scan: $installed"
bounded env LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -v -f "$installed" >"$logs/scan.log" 2>&1
sed 's/^/   | /' "$logs/scan.log"
scanned=0
if [[ -n "$ended" ]]; then
    bad "scan: the scanner $ended"
elif ! grep -q "Found Plugin: Drova Quen" "$logs/scan.log"; then
    bad "scan: the scanner did not find the plug-in"
else
    scanned=1
fi

# The removal runs' steps, two a cycle, are left out of what is shown: the log has them, and a run that fails
# names the last one.
quietLines='^step: cycle [0-9]+ of '

# runPhase PHASE SESSION [RUN]: one ardour7-lua run of ardour-check.lua on the session $HOME/sessions/SESSION.
# RUN numbers the runs of a phase that runs more than once; the run's log is PHASE-RUN.log.
runPhase() {
    local phase="$1" session="$2" run="${3:-}" started=$SECONDS
    local title="$phase${run:+ run $run}" log="$logs/$phase${run:+-$run}.log"
    step "$title"
    bounded "$luaHost" "$here/ardour-check.lua" "$phase" "$HOME/sessions/$session" "$session" ${run:+"$run"} \
        >"$log" 2>&1
    grep -aE "$checkLines" "$log" | grep -avE "$quietLines" | sed 's/^/   | /'
    echo "   took $((SECONDS - started)) s"
    echo "   notable log lines:"
    showNotable "$log"
    # Judged by the check's own lines (Ardour may print more after them), and by how the run ended: each
    # failed check once, then a hang or a crash with the step it happened in.
    local before=${#failures[@]} message last
    while IFS= read -r message; do
        bad "$title: $message"
    done < <(grep -a '^DAWCHECK FAIL: ' "$log" | cut -c16- | grep -v ' check(s) failed$' | awk '!seen[$0]++')
    last="$(grep -a '^step: ' "$log" | tail -n 1 | cut -c7-)"
    if [[ -n "$ended" && ( "$ended" != "exited with 1" || ${#failures[@]} == "$before" ) ]]; then
        bad "$title: ardour7-lua $ended, in the step: ${last:-(none started)}"
    elif ! grep -aqx "DAWCHECK PASS $phase" "$log" && [[ ${#failures[@]} == "$before" ]]; then
        bad "$title: no pass reported, in the step: ${last:-(none started)}"
    fi
    [[ ${#failures[@]} == "$before" ]]
}

# The session's plug-in element as saved, and Ardour's scan log entry for the bundle.
savedSession() {
    local file="$HOME/sessions/dq-check/dq-check.ardour"
    local scanLog="$HOME/.config/ardour7/plugin_metadata/scan_log"
    echo "   Ardour scan log entry: $(grep -a 'type="VST3"' "$scanLog" 2>/dev/null | sed 's/^ *//')"
    grep -aq 'type="VST3".*scan-result="0"' "$scanLog" || { bad "Ardour's scan log has no clean VST3 entry"; return 1; }
    step "saved session: $file"
    grep -aoE '<Processor [^>]*name="Drova Quen"[^>]*>' "$file" | cut -c1-200 | sed 's/^/   | /'
    grep -aq 'name="Drova Quen"' "$file" || { bad "saved session does not mention the plug-in"; return 1; }
}

# The programs flow's user presets, in the plug-in's user folder while it runs: their names sort in between
# the factory presets' (Ardour lists its presets by name, the plug-in numbers its programs factory first,
# then user), one of them in a folder of its own. Values no other program has.
export DAWCHECK_USER_PRESETS
DAWCHECK_USER_PRESETS="$(product_config_folder)/Presets/User"
# writeUserPreset NAME THRESHOLD SHAPE IN_GAIN OUT_GAIN LINK CLIPPER_ENABLED
writeUserPreset() {
    local file="$DAWCHECK_USER_PRESETS/$1.kpre"
    mkdir -p "$(dirname "$file")"
    cat >"$file" <<EOF
<?xml version="1.0" encoding="UTF-8"?>

<drovaquen version="1.1.0" author="DAW Check" description="A user preset of the DAW check." categories="">
  <PARAM id="enable" value="1.0"/>
  <PARAM id="enable_clipper" value="$7"/>
  <PARAM id="in_gain" value="$4"/>
  <PARAM id="link" value="$6"/>
  <PARAM id="out_gain" value="$5"/>
  <PARAM id="shape" value="$3"/>
  <PARAM id="threshold" value="$2"/>
</drovaquen>
EOF
}
programsFlow() {
    writeUserPreset "Crisp Edge" -5.0 0.2 1.0 0.0 0.0 1.0
    writeUserPreset "My Clip" -7.0 0.6 2.0 -1.0 0.0 1.0
    writeUserPreset "Drums/Snare Snap" -10.0 0.05 6.0 3.0 1.0 0.0
    # Every preset file the plug-in lists as a program, one path a line, for the Lua side, which has no
    # way of its own to list a folder.
    export DAWCHECK_PRESET_FILES="$HOME/preset-files.txt"
    find "$DAWCHECK_FACTORY_PRESETS" "$DAWCHECK_USER_PRESETS" -type f -name '*.kpre' >"$DAWCHECK_PRESET_FILES"
    runPhase programs dq-programs
    # The other flows run with the factory presets alone.
    rm -rf "$DAWCHECK_USER_PRESETS"
}

# The removal flow: runs of their own, each crash listed with its signal, then how many runs crashed. A run
# that hangs ends the flow: the runs after it would most likely hang as well, each for the whole time limit.
removalRuns=10
removalFlow() {
    local run crashed=0 runs=0 started=$SECONDS
    for ((run = 1; run <= removalRuns; run++)); do
        runPhase removal "dq-removal-$run" "$run"
        runs=$run
        [[ "$ended" == crashed* ]] && crashed=$((crashed + 1))
        if [[ "$ended" == HANG* && $run -lt $removalRuns ]]; then
            bad "removal: runs $((run + 1)) to $removalRuns not started after run $run hung"
            break
        fi
    done
    echo "   removal: $crashed of $runs runs crashed; the flow took $((SECONDS - started)) s"
    ((crashed == 0)) || bad "removal: $crashed of $runs Ardour runs crashed"
}

if [[ $scanned == 1 ]]; then
    runPhase create dq-check && savedSession && runPhase verify dq-check &&
        { [[ $runExport == 0 ]] || runPhase export dq-check; }
    runPhase program-create dq-program && runPhase program-verify dq-program
    runPhase preset dq-preset
    programsFlow
    removalFlow
fi

if [[ ${#failures[@]} == 0 ]]; then
    echo "PASS: Ardour scanned, ran, saved and restored the plug-in, kept a move after a program through a"
    echo "      reopen, loaded an Ardour preset back, chose every program by name, and removed the plug-in"
    echo "      right after a program change in $removalRuns runs without a crash, in $SECONDS s"
    echo "      (logs in $logs)"
    exit 0
fi
echo "FAILED after $SECONDS s (logs in $logs):"
printf '  %s\n' "${failures[@]}"
exit 1
