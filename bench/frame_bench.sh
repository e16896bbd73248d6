#!/usr/bin/env bash
# The frame benchmark: the real program (scene, animation, render, logo, text,
# presentation), offscreen, on the fixed-step clock, at three picture sizes and
# a range of thread counts. Prints a table of median frame times, writes it as
# CSV and plots the speed-up over one thread. After each round, as many
# one-thread runs as there are cores run at once at the largest size: they
# share nothing but the machine, so the sum of their speeds against a
# one-thread run alone is how far the machine itself (clock rates under full
# load, shared caches and memory, neighbours on a shared host) caps any
# speed-up on all cores, and each round's speed-up is taken as a share of it.
#
#   bench/frame_bench.sh [program] [data folder] [output folder]
#
# With BASELINE=<commit>, that commit is built in a folder of its own
# (bench/build_baseline.sh, JOBS jobs) and its program runs beside this one in
# the same rounds, the two taking turns: the table then also gives the
# baseline's medians and the ratios of this program's to them, written to
# frame_bench_baseline.csv, and, with valgrind, both programs' instructions
# per render step on one thread (callgrind, CALLGRIND_FRAMES frames, default
# 5; 0 leaves it out), written to frame_bench_instructions.csv, and the
# one-thread ratios once more from PAIRS (even, default 8; 0 leaves them out)
# runs of both programs at once on two cores, written to frame_bench_pairs.csv,
# and a third time from TURNS (default 10; 0 leaves them out) runs of each
# program taking turns on one core, written to frame_bench_turns.csv.
#
# A second, shorter table gives the render step of the same frames traced
# throughout (--trace-all), on one thread and on every core, beside the
# baseline's, written to frame_bench_trace_all.csv (TRACE_ALL=0 leaves it
# out).
#
# SIMD=<target> (auto, sse2, avx2 or avx512) holds every run of both programs
# to that target's vector instructions (--simd), so that a narrower
# processor's figures can be taken on a wider one; the closing lines name it.
#
# FRAMES (default 300) sets the frames of each configuration, run in ROUNDS
# (default 3) rounds that take turns: on a shared machine whose speed drifts
# over minutes, each ratio then compares runs made close together, and each
# figure is the median of its rounds' medians. The clock advances so that the
# frames of every round spread over the camera's whole circle around the room,
# where the cost of a frame varies with what it sees.
set -euo pipefail

program=${1:-build/kestonia}
data=${2:-build/data}
out=${3:-build/bench}
frames=${FRAMES:-300}
rounds=${ROUNDS:-3}
if ! [[ $frames =~ ^[1-9][0-9]*$ && $rounds =~ ^[1-9][0-9]*$ ]]; then
    echo "frame_bench: FRAMES and ROUNDS must be whole numbers from 1 up" >&2
    exit 2
fi
perRound=$((frames / rounds > 0 ? frames / rounds : 1))
# Seconds per frame: the camera circles once in 2 pi / 0.1 s of the clock.
step=$(awk -v n="$perRound" 'BEGIN { printf "%.6f", 2 * 3.14159265 / 0.1 / n }')
cores=$(nproc)
callgrindFrames=${CALLGRIND_FRAMES:-5}
if ! [[ $callgrindFrames =~ ^[0-9]+$ ]]; then
    echo "frame_bench: CALLGRIND_FRAMES must be a whole number, got '$callgrindFrames'" >&2
    exit 2
fi
pairs=${PAIRS:-8}
if ! [[ $pairs =~ ^[0-9]*[02468]$ ]]; then
    echo "frame_bench: PAIRS must be an even whole number, got '$pairs'" >&2
    exit 2
fi
turns=${TURNS:-10}
if ! [[ $turns =~ ^[0-9]+$ ]]; then
    echo "frame_bench: TURNS must be a whole number, got '$turns'" >&2
    exit 2
fi
simd=${SIMD:-}
simdArgs=()
heldTo=""
if [[ -n $simd ]]; then
    if ! [[ $simd =~ ^(auto|sse2|avx2|avx512)$ ]]; then
        echo "frame_bench: SIMD must be auto, sse2, avx2 or avx512, got '$simd'" >&2
        exit 2
    fi
    simdArgs=(--simd "$simd")
    [[ $simd == auto ]] || heldTo=" (held to $simd)"
fi
baselineBuild=""
if [[ -n ${BASELINE:-} ]]; then
    baselineBuild=$(bash "$(dirname "$0")/build_baseline.sh" "$BASELINE" "${JOBS:-$(nproc)}")
    baselineProgram=$baselineBuild/kestonia
    baselineData=$baselineBuild/data
fi

# A program refuses a target its processor lacks, in a line of its own,
# before a round is run.
if [[ -n $simd ]]; then
    for checked in "$program:$data" ${baselineBuild:+"$baselineProgram:$baselineData"}; do
        "${checked%%:*}" --headless --frames 1 --size 64x48 --data "${checked#*:}" \
            "${simdArgs[@]}" >/dev/null || exit 2
    done
fi

mkdir -p "$out"
csv="$out/frame_bench.csv"
ceilingCsv="$out/frame_bench_ceiling.csv"
echo "size,threads,median_ms,fps,speedup,render_median_ms,render_speedup" > "$csv"

sizes=(640x480 1280x720 1920x1080)
# The machine's ceiling is measured at the largest.
ceilingSize=${sizes[-1]}
# 1, 2, 4, 8, ... and every core at the end.
thread_counts=()
for ((t = 1; t < cores; t *= 2)); do thread_counts+=("$t"); done
thread_counts+=("$cores")

# One round's summary line: `run size threads [program data]`.
# modeArgs: the rendering mode's options (none for the adaptive demo).
modeArgs=()
run() {
    "${3:-$program}" --headless --frames "$perRound" --time-step "$step" --size "$1" \
        --threads "$2" --data "${4:-$data}" --stats "${simdArgs[@]}" "${modeArgs[@]}" 2>/dev/null
}
# The frame and render medians of a summary line.
frameMedian() { sed -n 's/.*frame time median \([0-9.]*\) ms.*/\1/p' <<<"$1"; }
renderMedian() { sed -n 's/.*\[render median \([0-9.]*\) ms.*/\1/p' <<<"$1"; }
noSummary() {
    echo "frame_bench: no summary line from ${3:-$program} for $1 with $2 threads" >&2
    exit 1
}
# `summary size threads [program data]`: one round's summary line, which must
# give both medians. Called in an assignment, so that its failure stops the
# script.
summary() {
    local line
    line=$(run "$@") || noSummary "$1" "$2" "${3:-}"
    [[ -n $(frameMedian "$line") && -n $(renderMedian "$line") ]] || noSummary "$1" "$2" "${3:-}"
    echo "$line"
}
# The median of the numbers given, to two decimals (one when the second is 0).
medianOf() { medianTo 2 "$@" | sed 's/0$//'; }
# `medianTo digits numbers...`: their median to that many decimals.
medianTo() {
    local digits=$1
    shift
    printf '%s\n' "$@" | sort -g |
        awk -v d="$digits" '{ v[NR] = $1 } END {
            printf "%." d "f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        }'
}

# `pinned core command...`: the command on that core alone, where taskset is there.
pinned() { if command -v taskset >/dev/null; then taskset -c "$@"; else shift; "$@"; fi; }
# `pinnedRound core size program data`: one one-thread round on that core
# alone; its summary line.
pinnedRound() {
    pinned "$1" "$3" --headless --frames "$perRound" --time-step "$step" --size "$2" \
        --threads 1 --data "$4" --stats "${simdArgs[@]}" 2>/dev/null
}
together=$(mktemp -d)
trap 'rm -rf "$together"' EXIT
# `runAtOnce size`: as many one-thread rounds at once as there are cores; their
# render medians.
runAtOnce() {
    local pids=() renders=() failed=0 i render
    for ((i = 0; i < cores; i++)); do
        run "$1" 1 >"$together/$i" &
        pids+=($!)
    done
    for i in "${pids[@]}"; do wait "$i" || failed=1; done
    ((failed == 0)) || noSummary "$1" "1 (one of $cores at once)"
    for ((i = 0; i < cores; i++)); do
        render=$(renderMedian "$(cat "$together/$i")")
        [[ -n "$render" ]] || noSummary "$1" "1 (one of $cores at once)"
        renders+=("$render")
    done
    echo "${renders[@]}"
}

baselineCsv="$out/frame_bench_baseline.csv"
if [[ -n $baselineBuild ]]; then
    echo "baseline: $BASELINE, built in $baselineBuild"
    echo "size,threads,median_ms,baseline_median_ms,frame_ratio,render_median_ms,baseline_render_median_ms,render_ratio" \
        >"$baselineCsv"
    printf '%-10s %8s %12s %10s %9s %12s %9s %10s %7s %12s %7s\n' size threads "median ms" fps \
        speed-up "render ms" speed-up "base ms" ratio "base render" ratio
else
    printf '%-10s %8s %12s %10s %9s %12s %9s\n' size threads "median ms" fps speed-up \
        "render ms" speed-up
fi
# The speed-up with every core at each size, for the closing lines.
declare -A allCoresSpeedup=() renderRatio=()
# The machine's own ceiling, measured in every round of every size right
# after the round's runs: one one-thread run alone at the largest size, then
# as many at once as there are cores. The cores of a shared machine differ,
# some slowed by their neighbours far more than others, and a frame shared
# out task by task gets the sum of their speeds: so the ceiling is the sum of
# each run's speed against the run alone. Each round's speed-up with every
# core is taken as a share of the ceiling measured beside it, since the
# host's load moves within minutes; a size's share is the median of its
# rounds'.
alone=()
atOnce=()
ceilings=()
declare -A shares=()
for size in "${sizes[@]}"; do
    declare -A frameRounds=() renderRounds=() baseFrameRounds=() baseRenderRounds=()
    for ((round = 0; round < rounds; round++)); do
        for threads in "${thread_counts[@]}"; do
            # With a baseline the two take turns, each first in every other round.
            if [[ -n $baselineBuild && $((round % 2)) -eq 1 ]]; then
                baseLine=$(summary "$size" "$threads" "$baselineProgram" "$baselineData")
            fi
            line=$(summary "$size" "$threads")
            frameRounds[$threads]+="$(frameMedian "$line") "
            renderRounds[$threads]+="$(renderMedian "$line") "
            ((threads != 1)) || roundSingle=$(frameMedian "$line")
            ((threads != cores)) || roundAllCores=$(frameMedian "$line")
            if [[ -n $baselineBuild ]]; then
                if ((round % 2 == 0)); then
                    baseLine=$(summary "$size" "$threads" "$baselineProgram" "$baselineData")
                fi
                baseFrameRounds[$threads]+="$(frameMedian "$baseLine") "
                baseRenderRounds[$threads]+="$(renderMedian "$baseLine") "
            fi
        done
        line=$(summary "$ceilingSize" 1)
        roundAlone=$(renderMedian "$line")
        alone+=("$roundAlone")
        # An assignment, so that a failure inside stops the script.
        list=$(runAtOnce "$ceilingSize")
        read -ra renders <<<"$list"
        atOnce+=("${renders[@]}")
        roundCeiling=$(printf '%s\n' "${renders[@]}" |
            awk -v a="$roundAlone" '{ sum += a / $1 } END { printf "%.2f", sum }')
        ceilings+=("$roundCeiling")
        shares[$size]+="$(awk -v s="$roundSingle" -v m="$roundAllCores" -v c="$roundCeiling" \
            'BEGIN { printf "%.1f", 100 * s / m / c }') "
    done
    single=""
    singleRender=""
    for threads in "${thread_counts[@]}"; do
        read -ra values <<<"${frameRounds[$threads]}"
        median=$(medianOf "${values[@]}")
        read -ra values <<<"${renderRounds[$threads]}"
        render=$(medianOf "${values[@]}")
        [[ -n "$single" ]] || single=$median
        [[ -n "$singleRender" ]] || singleRender=$render
        fps=$(awk -v m="$median" 'BEGIN { printf "%.1f", 1000 / m }')
        speedup=$(awk -v s="$single" -v m="$median" 'BEGIN { printf "%.2f", s / m }')
        renderSpeedup=$(awk -v s="$singleRender" -v m="$render" 'BEGIN { printf "%.2f", s / m }')
        echo "$size,$threads,$median,$fps,$speedup,$render,$renderSpeedup" >> "$csv"
        allCoresSpeedup[$size]=$speedup
        if [[ -n $baselineBuild ]]; then
            read -ra values <<<"${baseFrameRounds[$threads]}"
            baseMedian=$(medianOf "${values[@]}")
            read -ra values <<<"${baseRenderRounds[$threads]}"
            baseRender=$(medianOf "${values[@]}")
            ratio=$(awk -v a="$median" -v b="$baseMedian" 'BEGIN { printf "%.2f", a / b }')
            rRatio=$(awk -v a="$render" -v b="$baseRender" 'BEGIN { printf "%.2f", a / b }')
            ((threads != 1)) || renderRatio[$size]=$rRatio
            printf '%-10s %8s %12s %10s %9s %12s %9s %10s %7s %12s %7s\n' "$size" "$threads" \
                "$median" "$fps" "$speedup" "$render" "$renderSpeedup" "$baseMedian" "$ratio" \
                "$baseRender" "$rRatio"
            echo "$size,$threads,$median,$baseMedian,$ratio,$render,$baseRender,$rRatio" \
                >>"$baselineCsv"
        else
            printf '%-10s %8s %12s %10s %9s %12s %9s\n' "$size" "$threads" "$median" "$fps" \
                "$speedup" "$render" "$renderSpeedup"
        fi
    done
    unset frameRounds renderRounds baseFrameRounds baseRenderRounds
done

aloneRender=$(medianOf "${alone[@]}")
togetherRender=$(medianOf "${atOnce[@]}")
ceiling=$(medianOf "${ceilings[@]}")
echo "size,processes,alone_render_ms,together_render_ms,ceiling" > "$ceilingCsv"
echo "$ceilingSize,$cores,$aloneRender,$togetherRender,$ceiling" >> "$ceilingCsv"
echo "machine ceiling at $ceilingSize: one one-thread run renders in $aloneRender ms alone," \
    "$cores at once in $togetherRender ms each (median): their speeds add up to" \
    "${ceiling}x the run alone, the most $cores threads could reach"
# A round's ceiling above the cores, or its speed-up above its ceiling, can
# only come from the host's load changing within the round (the run alone
# slowed, or the ceiling's runs slower than the round's).
unsound=$(printf '%s\n' "${ceilings[@]}" | awk -v n="$cores" '$1 > n { u = 1 } END { print u + 0 }')
sharesCsv="$out/frame_bench_shares.csv"
echo "size,threads,round_shares_percent,median_share_percent" > "$sharesCsv"
for size in "${sizes[@]}"; do
    read -ra values <<<"${shares[$size]}"
    share=$(medianOf "${values[@]}")
    echo "$size,$cores,${values[*]},$share" >> "$sharesCsv"
    echo "$size with $cores threads: frame speed-up ${allCoresSpeedup[$size]};" \
        "each round's against the ceiling measured beside it: ${values[*]} %, median $share %"
    for value in "${values[@]}"; do
        if awk -v s="$value" 'BEGIN { exit !(s > 100) }'; then unsound=1; fi
    done
done
if ((unsound)); then
    echo "warning: the host's load changed within this run's rounds (a round's ceiling above" \
        "the $cores cores or its speed-up above its ceiling); its shares of the ceiling and" \
        "its ratios are not to be trusted"
fi
if [[ -n $baselineBuild ]]; then
    for size in "${sizes[@]}"; do
        echo "$size, one thread$heldTo: the render step takes ${renderRatio[$size]} of the baseline's time"
    done
fi

# The same frames traced throughout (--trace-all: every pixel a camera ray,
# nothing interpolated), on one thread and on every core, the baseline taking
# turns as above: the cost of a traced point, which the adaptive demo hides.
# TRACE_ALL=0 leaves it out.
if [[ ${TRACE_ALL:-1} != 0 ]]; then
    traceCsv="$out/frame_bench_trace_all.csv"
    echo "size,threads,render_median_ms,baseline_render_median_ms,render_ratio" >"$traceCsv"
    modeArgs=(--trace-all)
    echo "--trace-all:"
    printf '%-10s %8s %12s %9s %12s %7s\n' size threads "render ms" speed-up "base render" ratio
    declare -A traceRatio=()
    for size in "${sizes[@]}"; do
        traceSingle=""
        for threads in 1 "$cores"; do
            mineRounds=() theirsRounds=()
            for ((round = 0; round < rounds; round++)); do
                if [[ -n $baselineBuild && $((round % 2)) -eq 1 ]]; then
                    baseLine=$(summary "$size" "$threads" "$baselineProgram" "$baselineData")
                    theirsRounds+=("$(renderMedian "$baseLine")")
                fi
                line=$(summary "$size" "$threads")
                mineRounds+=("$(renderMedian "$line")")
                if [[ -n $baselineBuild && $((round % 2)) -eq 0 ]]; then
                    baseLine=$(summary "$size" "$threads" "$baselineProgram" "$baselineData")
                    theirsRounds+=("$(renderMedian "$baseLine")")
                fi
            done
            render=$(medianOf "${mineRounds[@]}")
            [[ -n $traceSingle ]] || traceSingle=$render
            speedup=$(awk -v s="$traceSingle" -v m="$render" 'BEGIN { printf "%.2f", s / m }')
            baseRender="" rRatio=""
            if [[ -n $baselineBuild ]]; then
                baseRender=$(medianOf "${theirsRounds[@]}")
                rRatio=$(awk -v a="$render" -v b="$baseRender" 'BEGIN { printf "%.2f", a / b }')
                ((threads != 1)) || traceRatio[$size]=$rRatio
            fi
            printf '%-10s %8s %12s %9s %12s %7s\n' "$size" "$threads" "$render" "$speedup" \
                "${baseRender:--}" "${rRatio:--}"
            echo "$size,$threads,$render,$baseRender,$rRatio" >>"$traceCsv"
        done
    done
    modeArgs=()
    if [[ -n $baselineBuild ]]; then
        for size in "${sizes[@]}"; do
            echo "$size, one thread$heldTo, --trace-all: the render step takes ${traceRatio[$size]} of" \
                "the baseline's time (adaptive: ${renderRatio[$size]})"
        done
    fi
fi

# The one-thread ratios once more, in pairs: both programs at once, each on a
# core of its own, swapping the cores from pair to pair. Runs that take turns
# meet the host's load of different moments (on a shared host one core's
# speed moves by half from one run to the next); a pair meets the same
# moment's, so its ratio is the steadier figure.
if [[ -n $baselineBuild && $pairs -gt 0 && $cores -ge 2 ]]; then
    pairsCsv="$out/frame_bench_pairs.csv"
    echo "size,pairs,pair_render_ratios,two_pair_means,median_render_ratio" >"$pairsCsv"
    # The last two cores: the first ones take most of the interrupts.
    firstCore=$((cores - 1))
    secondCore=$((cores - 2))
    for size in "${sizes[@]}"; do
        ratios=()
        for ((pair = 0; pair < pairs; pair++)); do
            mineCore=$firstCore theirsCore=$secondCore
            ((pair % 2 == 0)) || { mineCore=$secondCore theirsCore=$firstCore; }
            pinnedRound "$mineCore" "$size" "$program" "$data" >"$together/mine" &
            minePid=$!
            pinnedRound "$theirsCore" "$size" "$baselineProgram" "$baselineData" \
                >"$together/theirs" &
            theirsPid=$!
            wait "$minePid" || noSummary "$size" "1 (in a pair)"
            wait "$theirsPid" || noSummary "$size" "1 (in a pair)" "$baselineProgram"
            mine=$(renderMedian "$(cat "$together/mine")")
            theirs=$(renderMedian "$(cat "$together/theirs")")
            [[ -n $mine ]] || noSummary "$size" "1 (in a pair)"
            [[ -n $theirs ]] || noSummary "$size" "1 (in a pair)" "$baselineProgram"
            ratios+=("$(awk -v a="$mine" -v b="$theirs" 'BEGIN { printf "%.3f", a / b }')")
        done
        # Each two pairs in turn, one on each order of the cores, cancel the
        # cores' own speeds in the geometric mean of their ratios (on this
        # host one core may be in a slow spell for minutes).
        couples=()
        for ((pair = 0; pair + 1 < pairs; pair += 2)); do
            couples+=("$(awk -v a="${ratios[pair]}" -v b="${ratios[pair + 1]}" \
                'BEGIN { printf "%.3f", sqrt(a * b) }')")
        done
        median=$(medianTo 3 "${couples[@]}")
        range=$(printf '%s\n' "${couples[@]}" | sort -g | sed -n '1p;$p' | paste -sd' ')
        echo "$size,$pairs,${ratios[*]},${couples[*]},$median" >>"$pairsCsv"
        echo "$size, one thread$heldTo, both at once on two cores ($pairs pairs, each two on both" \
            "orders of the cores): the render step takes $median of the baseline's time" \
            "(the two-pair means from ${range/ / to })"
    done
fi

# The one-thread ratios a third way: the two programs taking turns on one
# core, TURNS runs each. The host's load only ever adds time, and on some
# afternoons two cores differ by half at the same moment, which no pair
# cancels; on one core, the fastest runs of each program are the ones the
# host disturbed least, so the ratios of the best runs and of the lower
# quartiles compare the two programs nearly undisturbed.
if [[ -n $baselineBuild && $turns -gt 0 ]]; then
    turnsCsv="$out/frame_bench_turns.csv"
    echo "size,turns,render_ms,baseline_render_ms,best_ratio,quartile_ratio" >"$turnsCsv"
    turnsCore=$((cores - 1))
    # The lowest and the lower quartile of the values given.
    bestAndQuartile() {
        printf '%s\n' "$@" | sort -g |
            awk '{ v[NR] = $1 } END { print v[1], v[int((NR - 1) / 4) + 1] }'
    }
    for size in "${sizes[@]}"; do
        mineTimes=() theirsTimes=()
        for ((turn = 0; turn < turns; turn++)); do
            line=$(pinnedRound "$turnsCore" "$size" "$program" "$data") ||
                noSummary "$size" "1 (taking turns)"
            mineTimes+=("$(renderMedian "$line")")
            line=$(pinnedRound "$turnsCore" "$size" "$baselineProgram" "$baselineData") ||
                noSummary "$size" "1 (taking turns)" "$baselineProgram"
            theirsTimes+=("$(renderMedian "$line")")
            [[ -n ${mineTimes[-1]} ]] || noSummary "$size" "1 (taking turns)"
            [[ -n ${theirsTimes[-1]} ]] || noSummary "$size" "1 (taking turns)" "$baselineProgram"
        done
        read -r mineBest mineQuartile <<<"$(bestAndQuartile "${mineTimes[@]}")"
        read -r theirsBest theirsQuartile <<<"$(bestAndQuartile "${theirsTimes[@]}")"
        best=$(awk -v a="$mineBest" -v b="$theirsBest" 'BEGIN { printf "%.3f", a / b }')
        quartile=$(awk -v a="$mineQuartile" -v b="$theirsQuartile" 'BEGIN { printf "%.3f", a / b }')
        echo "$size,$turns,${mineTimes[*]},${theirsTimes[*]},$best,$quartile" >>"$turnsCsv"
        echo "$size, one thread$heldTo, taking turns on one core ($turns runs each): the render step" \
            "takes $best of the baseline's time in the best runs, $quartile in the lower quartiles"
    done
fi

# Instructions per render step on one thread, both programs, under callgrind:
# only what runs inside the renderer's share of a frame is counted (every
# ray, sample and pixel; not the copy of the scene made before it), over
# frames spread over the camera's circle like the rounds'. Callgrind toggles
# collection on every function whose name matches, so the pattern ends at the
# parameters' closing parenthesis: the lambdas inside renderShare, named after
# it with "::{lambda...}::operator()(...) const" appended, would otherwise
# switch the count off while they run.
if [[ -n $baselineBuild && $callgrindFrames -gt 0 ]] && command -v valgrind >/dev/null; then
    instructionsCsv="$out/frame_bench_instructions.csv"
    echo "size,frames,instructions_per_frame,baseline_instructions_per_frame,ratio" >"$instructionsCsv"
    cgStep=$(awk -v n="$callgrindFrames" 'BEGIN { printf "%.6f", 2 * 3.14159265 / 0.1 / n }')
    # Valgrind offers AVX2 at most, which the programs then take: only SSE2
    # is asked for by name.
    cgSimdArgs=()
    [[ $simd == sse2 ]] && cgSimdArgs=(--simd sse2)
    # `instructions program data size`: the render step's instructions per frame.
    instructions() {
        local file=$together/callgrind.out
        valgrind --tool=callgrind --callgrind-out-file="$file" --collect-atstart=no \
            "--toggle-collect=Renderer::renderShare(*)" "$1" --headless --frames "$callgrindFrames" \
            --time-step "$cgStep" --size "$3" --threads 1 --data "$2" "${cgSimdArgs[@]}" \
            >/dev/null 2>&1 ||
            { echo "frame_bench: callgrind run of $1 at $3 failed" >&2; exit 1; }
        awk -v n="$callgrindFrames" '/^(summary|totals):/ { t = $2 } END {
            if (t == "" || t == 0) exit 1; printf "%.0f", t / n }' "$file" ||
            { echo "frame_bench: no instruction count from callgrind for $1" >&2; exit 1; }
    }
    for size in 640x480 1920x1080; do
        mine=$(instructions "$program" "$data" "$size")
        theirs=$(instructions "$baselineProgram" "$baselineData" "$size")
        ratio=$(awk -v a="$mine" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
        echo "$size,$callgrindFrames,$mine,$theirs,$ratio" >>"$instructionsCsv"
        echo "$size, one thread, instructions per render step (callgrind, $callgrindFrames frames):" \
            "$mine against the baseline's $theirs, ratio $ratio"
    done
fi

if command -v gnuplot >/dev/null; then
    gnuplot <<PLOT
set terminal pngcairo size 800,520 font ",11"
set output "$out/frame_bench_speedup.png"
set datafile separator ","
set title "Kestonia I: speed-up over one thread ($cores cores, $((perRound * rounds)) frames in $rounds rounds per point)"
set xlabel "threads"
set ylabel "speed-up"
set key top left
set grid
set xrange [1:$cores]
set yrange [0:$cores]
sizes = "${sizes[*]}"
plot x title "ideal" with lines dashtype 2 linecolor rgb "#999999", \
     "$ceilingCsv" every ::1 using 2:5 title "machine ceiling ($ceilingSize)" \
         with points pointtype 7 pointsize 1.5 linecolor rgb "#000000", \
     for [i=1:words(sizes)] "< grep '^".word(sizes, i).",' $csv" using 2:5 \
         title word(sizes, i)." frame" with linespoints linewidth 2 linecolor i, \
     for [i=1:words(sizes)] "< grep '^".word(sizes, i).",' $csv" using 2:7 \
         title word(sizes, i)." render" with linespoints dashtype 3 linecolor i
PLOT
    echo "wrote $csv, $ceilingCsv, $sharesCsv and $out/frame_bench_speedup.png"
else
    echo "wrote $csv, $ceilingCsv and $sharesCsv (gnuplot not found: no plot)"
fi
