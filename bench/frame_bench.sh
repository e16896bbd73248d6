#!/usr/bin/env bash
# The frame benchmark: the real program (scene, animation, render, logo, text,
# presentation), offscreen, on the fixed-step clock, at three picture sizes and
# a range of thread counts. Prints a table of median frame times, writes it as
# CSV and plots the speed-up over one thread. Last, as many one-thread runs as
# there are cores run at once at the largest size: they share nothing but the
# machine, so their slowdown against the one-thread run alone shows how far the
# machine itself (clock rates under full load, shared caches and memory) caps
# any speed-up on all cores.
#
#   bench/frame_bench.sh [program] [data folder] [output folder]
#
# FRAMES (default 300) sets the frames per run. The clock advances so that the
# frames of a run spread over the camera's whole circle around the room, where
# the cost of a frame varies with what it sees.
set -euo pipefail

program=${1:-build/kestonia}
data=${2:-build/data}
out=${3:-build/bench}
frames=${FRAMES:-300}
# Seconds per frame: the camera circles once in 2 pi / 0.1 s of the clock.
step=$(awk -v n="$frames" 'BEGIN { printf "%.6f", 2 * 3.14159265 / 0.1 / n }')
cores=$(nproc)

mkdir -p "$out"
csv="$out/frame_bench.csv"
echo "size,threads,median_ms,fps,speedup,render_median_ms,render_speedup" > "$csv"

# 1, 2, 4, 8, ... and every core at the end.
thread_counts=()
for ((t = 1; t < cores; t *= 2)); do thread_counts+=("$t"); done
thread_counts+=("$cores")

# One run's summary line: `run size threads`.
run() {
    "$program" --headless --frames "$frames" --time-step "$step" --size "$1" \
        --threads "$2" --data "$data" --stats 2>/dev/null
}
# The frame and render medians of a summary line, or a one-line complaint.
frameMedian() { sed -n 's/.*frame time median \([0-9.]*\) ms.*/\1/p' <<<"$1"; }
renderMedian() { sed -n 's/.*\[render median \([0-9.]*\) ms.*/\1/p' <<<"$1"; }
noSummary() {
    echo "frame_bench: no summary line from $program for $1 with $2 threads" >&2
    exit 1
}

printf '%-10s %8s %12s %10s %9s %12s %9s\n' size threads "median ms" fps speed-up \
    "render ms" speed-up
for size in 640x480 1280x720 1920x1080; do
    single=""
    singleRender=""
    for threads in "${thread_counts[@]}"; do
        line=$(run "$size" "$threads")
        median=$(frameMedian "$line")
        render=$(renderMedian "$line")
        [[ -n "$median" && -n "$render" ]] || noSummary "$size" "$threads"
        [[ -n "$single" ]] || single=$median
        [[ -n "$singleRender" ]] || singleRender=$render
        fps=$(awk -v m="$median" 'BEGIN { printf "%.1f", 1000 / m }')
        speedup=$(awk -v s="$single" -v m="$median" 'BEGIN { printf "%.2f", s / m }')
        renderSpeedup=$(awk -v s="$singleRender" -v m="$render" 'BEGIN { printf "%.2f", s / m }')
        printf '%-10s %8s %12s %10s %9s %12s %9s\n' "$size" "$threads" "$median" "$fps" \
            "$speedup" "$render" "$renderSpeedup"
        echo "$size,$threads,$median,$fps,$speedup,$render,$renderSpeedup" >> "$csv"
    done
done

# The machine's own ceiling at the last size: a one-thread run alone, then as
# many at once as there are cores, back to back, since the machine's speed
# drifts over minutes.
ceilingCsv="$out/frame_bench_ceiling.csv"
alone=$(renderMedian "$(run "$size" 1)")
[[ -n "$alone" ]] || noSummary "$size" 1
together=$(mktemp -d)
trap 'rm -rf "$together"' EXIT
pids=()
for ((i = 0; i < cores; i++)); do
    run "$size" 1 >"$together/$i" &
    pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
((failed == 0)) || noSummary "$size" "1 (one of $cores at once)"
renders=()
for ((i = 0; i < cores; i++)); do
    render=$(renderMedian "$(cat "$together/$i")")
    [[ -n "$render" ]] || noSummary "$size" "1 (one of $cores at once)"
    renders+=("$render")
done
togetherRender=$(printf '%s\n' "${renders[@]}" | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.1f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
ceiling=$(awk -v n="$cores" -v a="$alone" -v t="$togetherRender" 'BEGIN { printf "%.2f", n * a / t }')
echo "size,processes,alone_render_ms,together_render_ms,ceiling" > "$ceilingCsv"
echo "$size,$cores,$alone,$togetherRender,$ceiling" >> "$ceilingCsv"
echo "machine ceiling at $size: one one-thread run renders in $alone ms alone, $cores at once" \
    "in $togetherRender ms each: at most ${ceiling}x from $cores threads"

if command -v gnuplot >/dev/null; then
    gnuplot <<PLOT
set terminal pngcairo size 800,520 font ",11"
set output "$out/frame_bench_speedup.png"
set datafile separator ","
set title "Kestonia I: speed-up over one thread ($cores cores, $frames frames per run)"
set xlabel "threads"
set ylabel "speed-up"
set key top left
set grid
set xrange [1:$cores]
set yrange [0:$cores]
sizes = "640x480 1280x720 1920x1080"
plot x title "ideal" with lines dashtype 2 linecolor rgb "#999999", \
     "$ceilingCsv" every ::1 using 2:5 title "machine ceiling ($size)" \
         with points pointtype 7 pointsize 1.5 linecolor rgb "#000000", \
     for [i=1:3] "< grep '^".word(sizes, i).",' $csv" using 2:5 \
         title word(sizes, i)." frame" with linespoints linewidth 2 linecolor i, \
     for [i=1:3] "< grep '^".word(sizes, i).",' $csv" using 2:7 \
         title word(sizes, i)." render" with linespoints dashtype 3 linecolor i
PLOT
    echo "wrote $csv, $ceilingCsv and $out/frame_bench_speedup.png"
else
    echo "wrote $csv and $ceilingCsv (gnuplot not found: no plot)"
fi
