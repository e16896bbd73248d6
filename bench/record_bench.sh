#!/usr/bin/env bash
# What recording costs the frame rate: the headless demo on the fixed-step
# clock without a video, recording H.264 and recording VP9, at two sizes, in
# rounds that take turns; prints the median frames per second of each and
# its ratio to the run without a video. THREADS render threads (default 8:
# on a shared machine a frame shared by every core waits for whichever core
# a neighbour holds up, which would hide what the encoder costs).
# Usage: record_bench.sh KESTONIA_BINARY DATA_DIR [FRAMES [ROUNDS [THREADS]]]
set -euo pipefail

exe=$1
data=$2
frames=${3:-300}
rounds=${4:-5}
threads=${5:-8}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

sizes=(640x480 1280x720)
kinds=(none mp4 webm)
for ((round = 1; round <= rounds; ++round)); do
    for size in "${sizes[@]}"; do
        for kind in "${kinds[@]}"; do
            record=()
            [[ $kind != none ]] && record=(--record "$work/clip.$kind")
            line=$("$exe" --headless --frames "$frames" --size "$size" --time-step 0.04 --data "$data" \
                --threads "$threads" \
                "${record[@]}")
            fps=$(sed -E 's/.*: ([0-9.]+) fps.*/\1/' <<<"$line")
            echo "$fps" >>"$work/$size-$kind"
            [[ $kind != none ]] && stat -c %s "$work/clip.$kind" >>"$work/$size-$kind.bytes"
        done
    done
done

printf '%-10s %-6s %10s %8s %14s\n' size video fps ratio "Mbit/s at 25"
for size in "${sizes[@]}"; do
    base=$(median <"$work/$size-none")
    for kind in "${kinds[@]}"; do
        fps=$(median <"$work/$size-$kind")
        rate=-
        if [[ $kind != none ]]; then
            bytes=$(median <"$work/$size-$kind.bytes")
            rate=$(awk -v b="$bytes" -v f="$frames" 'BEGIN { printf "%.1f", b * 8 / (f / 25) / 1e6 }')
        fi
        printf '%-10s %-6s %10.1f %8.2f %14s\n' "$size" "$kind" "$fps" \
            "$(awk -v a="$fps" -v b="$base" 'BEGIN { print a / b }')" "$rate"
    done
done
