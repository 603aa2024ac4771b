#!/usr/bin/env bash
# Makes the user manual PDF from docs/manual/manual.ms: groff (ms macros, PostScript) and Ghostscript.
# The editor screenshots docs/images/editor-classic.png and editor-night.png go in when they exist.
# Usage: scripts/make-manual.sh OUTPUT_FOLDER   (prints the path of the PDF it made)
set -euo pipefail
cd "$(dirname "$0")/.."

out_dir="$1"
mkdir -p "$out_dir"
out_dir="$(cd "$out_dir" && pwd)"

# The name and version, from the one place the product defines them.
constant() { sed -n "s/^inline constexpr const char\* $1 = \"\(.*\)\";/\1/p" src/core/ProductInfo.h; }
product="$(constant productName)"
version="$(constant productVersion)"
[ -n "$product" ] && [ -n "$version" ] || { echo "make-manual: no product name or version" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

args=(-ms -Tps -dPRODUCT="$product" -dVERSION="$version")
for shot in classic night; do
    png="docs/images/editor-$shot.png"
    [ -f "$png" ] || continue
    # A picture that does not convert is left out: it must not stop the build.
    if pngtopnm -mix "$png" 2>/dev/null | pnmtops -noturn -nosetpage -nocenter > "$work/$shot.eps" 2>/dev/null; then
        args+=(-d"${shot^^}"="$work/$shot.eps")
    else
        echo "make-manual: left out $png, which could not be converted" >&2
    fi
done

pdf="$out_dir/$product Manual $version.pdf"
groff "${args[@]}" docs/manual/manual.ms > "$work/manual.ps"
ps2pdf -dEPSCrop "$work/manual.ps" "$pdf"
echo "$pdf"
