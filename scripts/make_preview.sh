#!/usr/bin/env bash
# The README's animated preview: three seconds of the demo recorded by the
# program itself at 256 x 192 and 10 frames per second, turned into a small
# animated GIF (one palette of 96 colours for the whole clip) with ffmpeg.
# Usage: make_preview.sh [BUILD_DIR [OUTPUT.gif]]
set -euo pipefail

build=${1:-build}
output=${2:-docs/preview.gif}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/kestonia" --headless --size 256x192 --frames 30 --time-step 0.1 --start-time 52 \
    --data "$build/data" --record "$work/preview.webm" >/dev/null
ffmpeg -v error -y -i "$work/preview.webm" \
    -vf 'split[a][b];[a]palettegen=max_colors=96[p];[b][p]paletteuse=dither=bayer:bayer_scale=5' \
    -loop 0 "$output"
echo "$output: $(stat -c %s "$output") bytes"
