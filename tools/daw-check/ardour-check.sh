#!/usr/bin/env bash
# Manual check (not part of CI) that a real DAW hosts the VST3 bundle: Ardour 7 scans it, runs it on a stereo
# track, saves the session, reopens it with the plug-in and its parameters restored, and renders through it.
#
#   apt-get install --no-install-recommends ardour      # Debian 12: Ardour 7.3 with ardour7-lua
#   tools/daw-check/ardour-check.sh "<build>/DrovaQuen_artefacts/Release/VST3/Drova Quen.vst3" [--no-export]
#
# Builds nothing. Everything runs in a temporary HOME (removed afterwards unless KEEP_HOME=1), with Ardour's
# "None (Dummy)" audio backend. The logs are kept in a folder of their own (DAWCHECK_LOGS, else a new one
# under /tmp), named at the end. Exits non-zero on any failure; the last lines say which step failed.
# --no-export skips the offline render. A crash in any step fails the check (exit status 128+signal is printed).
set -u

# Ardour 7.3's AVX-512 buffer mixing (x86_avx512f_mix_buffers_no_gain, used when reading ports for an export)
# writes up to 7 floats past its destination when the two buffers differ in alignment within 64 bytes, which
# corrupts the heap in about 1 export in 3 to 5, with or without any plug-in. 127 keeps Ardour on its AVX
# routines, which do not overrun.
export ARDOUR_FPU_FLAGS=127

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bundle="${1:-}"
runExport=1
[[ "${2:-}" == "--no-export" ]] && runExport=0

if [[ -z "$bundle" || ! -d "$bundle" ]]; then
    echo "usage: $0 <path/to/Drova Quen.vst3> [--no-export]" >&2
    exit 2
fi
bundle="$(cd "$bundle" && pwd)"
luaHost=/usr/bin/ardour7-lua
scanner=/usr/lib/ardour7/ardour-vst3-scanner
for tool in "$luaHost" "$scanner"; do
    [[ -x "$tool" ]] || { echo "missing $tool: apt-get install --no-install-recommends ardour" >&2; exit 2; }
done

export HOME
HOME="$(mktemp -d -t daw-check.XXXXXX)"
[[ "${KEEP_HOME:-0}" == 1 ]] || trap 'rm -rf "$HOME"' EXIT
logs="${DAWCHECK_LOGS:-$(mktemp -d -t daw-check-logs.XXXXXX)}"
sessionDir="$HOME/sessions/dq-check"
mkdir -p "$HOME/.vst3" "$logs" "$HOME/sessions"
cp -r "$bundle" "$HOME/.vst3/"
installed="$HOME/.vst3/$(basename "$bundle")"
# Ardour treats a cache entry as stale unless it is newer than the module; the scanner stamps the cache with
# whole seconds, so a bundle copied within the same second would be skipped as "Updated". Backdate the copy.
find "$installed" -exec touch -d "@$(($(date +%s) - 60))" {} +
cd "$HOME"

failed=0
step() { echo "== $*"; }
bad() { echo "FAIL: $*"; failed=1; }

# Lines about the plug-in, its loading or the engine that a reader should see.
showNotable() {
    grep -aiE 'vst3|drova|kestrune|plugin|plug-in|error|warn|latency|crash|fail|abort|corrupt|free\(\)' "$1" |
        grep -avE "MP3 .*encoder is not available" | sed 's/^/   | /'
}

# Ardour scans VST3 bundles out of process with this tool and caches the result; ardour7-lua then only
# reads that cache (it never scans by itself).
step "scan: $installed"
timeout 60 env LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -v -f "$installed" >"$logs/scan.log" 2>&1
rc=$?
sed 's/^/   | /' "$logs/scan.log"
[[ $rc == 0 ]] || bad "scanner exited with $rc"
grep -q "Found Plugin: Drova Quen" "$logs/scan.log" || bad "scanner did not find the plug-in"

runPhase() {
    local phase="$1" log="$logs/$1.log"
    step "$phase"
    timeout 120 "$luaHost" "$here/ardour-check.lua" "$phase" "$sessionDir" dq-check >"$log" 2>&1
    local rc=$?
    grep -aE '^(backend|scanned|plug-in|param|latency|rolling|export|DAWCHECK)' "$log" | sed 's/^/   | /'
    echo "   notable log lines:"
    showNotable "$log"
    if [[ $rc != 0 ]]; then
        bad "$phase: ardour7-lua exited with $rc$( ((rc > 128)) && echo " (signal $((rc - 128)))")"
    elif grep -aq "^DAWCHECK FAIL" "$log" || ! grep -aqx "DAWCHECK PASS $phase" "$log"; then
        # Judged by the check's own lines: Ardour may print more after them.
        bad "$phase: the Lua check did not pass"
    fi
}

[[ $failed == 0 ]] && runPhase create
if [[ $failed == 0 ]]; then
    scanLog="$HOME/.config/ardour7/plugin_metadata/scan_log"
    echo "   Ardour scan log entry: $(grep -a 'type="VST3"' "$scanLog" 2>/dev/null | sed 's/^ *//')"
    grep -aq 'type="VST3".*scan-result="0"' "$scanLog" || bad "Ardour's scan log has no clean VST3 entry"
    step "saved session: $sessionDir/dq-check.ardour"
    grep -aoE '<Processor [^>]*name="Drova Quen"[^>]*>' "$sessionDir/dq-check.ardour" | cut -c1-200 | sed 's/^/   | /'
    grep -aq 'name="Drova Quen"' "$sessionDir/dq-check.ardour" || bad "saved session does not mention the plug-in"
fi
[[ $failed == 0 ]] && runPhase verify
[[ $failed == 0 && $runExport == 1 ]] && runPhase export

if [[ $failed == 0 ]]; then
    echo "PASS: Ardour scanned, ran, saved and restored the plug-in (logs in $logs)"
    exit 0
fi
echo "FAILED (logs in $logs)"
exit 1
