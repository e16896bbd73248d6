#!/usr/bin/env bash
# The program under valgrind's memcheck: a 20-frame headless run with the
# generated images (screenshot included), then a short run whose images are
# all broken in different ways, so that every fallback path is checked too.
# Fails on any invalid read or write, use of an uninitialised value, or a
# definitely lost block at exit.
#
# Usage: scripts/memcheck.sh [BUILD_DIR]   (default: build, as made by make build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
exe=$build/kestonia
data=$build/data
command -v valgrind >/dev/null || { echo "memcheck: valgrind is not installed (make setup installs it)" >&2; exit 1; }
[[ -x $exe && -s $data/texbric3.tga ]] || { echo "memcheck: build $exe and its images first (make build)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One thread keeps it quick; the renderer's threads share nothing a single
# thread does not also touch.
memcheck() {
    local name=$1
    shift
    local status=0
    valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
        --errors-for-leak-kinds=definite --show-leak-kinds=definite \
        --log-file="$work/$name.log" "$exe" --headless --threads 1 --time-step 0.02 "$@" \
        >"$work/$name.out" 2>"$work/$name.err" || status=$?
    local lost
    lost=$(grep -Eo 'definitely lost: [0-9,]+ bytes' "$work/$name.log" | tail -n1 || true)
    local errors
    errors=$(grep -Eo 'ERROR SUMMARY: [0-9,]+ errors' "$work/$name.log" | tail -n1 || true)
    if [[ $status -ne 0 ]]; then
        echo "memcheck: $name: FAILED (exit code $status; ${errors:-no summary}, ${lost:-})" >&2
        cat "$work/$name.log" >&2
        return 1
    fi
    echo "memcheck: $name: ${errors}, ${lost:-definitely lost: 0 bytes} ($(cat "$work/$name.out"))"
}

memcheck generated-images --frames 20 --data "$data" --screenshot "$work/shot.png"

# Every image the demo reads, each broken differently (from the fuzz seeds).
broken=$work/broken
mkdir -p "$broken"
cp fuzz/corpus/font/not-256-glyphs.tga "$broken/terminal2_10x18.tga"
cp fuzz/corpus/logo/pixels-one-byte-short.tga "$broken/Kestonia.tga"
cp fuzz/corpus/texture/type-10.tga "$broken/texbric3.tga"
cp fuzz/corpus/texture/crop-3x5.tga "$broken/texwood.tga"
cp fuzz/corpus/texture/header-cut-10.tga "$broken/texgreen.tga"
mkdir "$broken/texmarble.tga"
cp fuzz/corpus/bumpmap/depth-32.tga "$broken/bumbric2.tga"
cp fuzz/corpus/bumpmap/huge-header.tga "$broken/bumwater.tga"
memcheck broken-images --frames 3 --data "$broken" --size 160x120
