#!/usr/bin/env bash
# The long run: 100 000 headless frames at 320 x 240 on the fixed-step clock,
# with the resident memory (VmRSS) of the program read from /proc every
# quarter second. After the first 1000 frames it must not grow by more than
# 1 MiB. Writes the curve as a CSV and a plot, and exits 1 if it grew more.
#
# Usage: scripts/soak.sh [FRAMES] [OUTPUT_DIR]   (defaults: 100000, build/soak)
# Environment: KESTONIA (default build/kestonia), DATA (default build/data),
#              SOAK_ARGS (extra options for the program)
set -euo pipefail
cd "$(dirname "$0")/.."

frames=${1:-100000}
out=${2:-build/soak}
exe=${KESTONIA:-build/kestonia}
data=${DATA:-build/data}
settle_frames=1000
allowed_kib=1024
[[ -x $exe ]] || { echo "soak: $exe is not built (make build)" >&2; exit 1; }
mkdir -p "$out"

# Only the program's own lines: the summary (stdout) and any notes (stderr).
# shellcheck disable=SC2086
"$exe" --headless --frames "$frames" --time-step 0.02 --size 320x240 --data "$data" \
    ${SOAK_ARGS:-} >"$out/summary.txt" 2>"$out/notes.txt" &
pid=$!
start=$(date +%s.%N)
samples=$out/samples.txt
: >"$samples"
while kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    [[ -n $rss ]] && echo "$(date +%s.%N) $rss" >>"$samples"
    sleep 0.25
done
status=0
wait "$pid" || status=$?
end=$(date +%s.%N)
if [[ $status -ne 0 ]]; then
    echo "soak: the program failed with exit code $status: $(cat "$out/notes.txt")" >&2
    exit 1
fi

# The summary line gives the loop's own duration ("N frames in S s: ..."); the
# rest of the process's life is start-up and teardown. Frame numbers of the
# samples follow from the loop's steady rate.
loop_seconds=$(sed -E 's/^[0-9]+ frames in ([0-9.]+) s.*/\1/' "$out/summary.txt")
csv=$out/rss.csv
awk -v start="$start" -v end="$end" -v loop="$loop_seconds" -v frames="$frames" '
    BEGIN { setup = (end - start) - loop; if (setup < 0) setup = 0; print "frame,seconds,rss_kib" }
    {
        t = $1 - start
        f = (t - setup) / loop * frames
        if (f < 0) f = 0
        if (f > frames) f = frames
        printf "%d,%.2f,%d\n", f, t, $2
    }' "$samples" >"$csv"

# Baseline: the sample nearest after the first 1000 frames; growth: the
# highest reading after it minus the baseline.
read -r baseline peak last count < <(awk -F, -v settle="$settle_frames" '
    NR > 1 && $1 >= settle {
        if (base == "") base = $3
        if ($3 > peak) peak = $3
        last = $3; n++
    }
    END { print base + 0, peak + 0, last + 0, n + 0 }' "$csv")
if [[ $count -lt 2 ]]; then
    echo "soak: too few samples after frame $settle_frames ($count); run more frames" >&2
    exit 1
fi
growth=$((peak - baseline))

# The plot shows the band that counts: from below the baseline to above the
# allowed growth, which is drawn as a dashed line.
if command -v gnuplot >/dev/null; then
    limit=$((baseline + allowed_kib))
    for terminal in "pngcairo size 900,500" "dumb size 100,30"; do
        file=$out/rss.png
        [[ $terminal == dumb* ]] && file=$out/rss.txt
        gnuplot -e "set terminal $terminal; set output '$file'; set datafile separator ',';
            set title 'kestonia --headless --frames $frames --size 320x240: resident memory';
            set xlabel 'frame'; set ylabel 'VmRSS (KiB)'; set key off; set grid;
            set yrange [$((baseline - allowed_kib)):$((limit + allowed_kib / 2))];
            set arrow from $settle_frames, graph 0 to $settle_frames, graph 1 nohead dt 2;
            set arrow from graph 0, first $limit to graph 1, first $limit nohead dt 3;
            plot '$csv' using 1:3 with lines lw 2" 2>/dev/null || true
    done
fi

# The curve in brief: the first reading at or after every tenth of the run.
curve=$(awk -F, -v frames="$frames" '
    NR > 1 { mark = int($1 / (frames / 10)) * (frames / 10)
             if (!(mark in seen)) { seen[mark] = 1; printf "%s%d: %d", sep, mark, $3; sep = ", " } }' "$csv")

echo "soak: $(cat "$out/summary.txt")"
echo "soak: VmRSS at frame $settle_frames: $baseline KiB, highest after it: $peak KiB, at the end: $last KiB"
echo "soak: VmRSS in KiB by frame: $curve"
echo "soak: growth after frame $settle_frames: $growth KiB (allowed $allowed_kib KiB); curve in $csv"
if [[ $growth -gt $allowed_kib ]]; then
    echo "soak: FAILED: resident memory grew by $growth KiB" >&2
    exit 1
fi
