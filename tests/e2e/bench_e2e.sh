#!/usr/bin/env bash
# The frame benchmark runs end to end on a few frames: every run gives its
# summary line, the CSV has a full row for each size and thread count, and the
# machine's ceiling has its row.
#
#   tests/e2e/bench_e2e.sh program data-folder
set -euo pipefail

exe=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Two rounds: each round of each size also measures the ceiling, and the
# sanitizer builds run this too.
FRAMES=2 ROUNDS=2 bash "$(dirname "$0")/../../bench/frame_bench.sh" "$exe" "$data" "$work" >"$work/table"
csv=$work/frame_bench.csv
[[ $(head -1 "$csv") == "size,threads,median_ms,fps,speedup,render_median_ms,render_speedup" ]] ||
    fail "CSV header: $(head -1 "$csv")"
rows=$(($(wc -l <"$csv") - 1))
# 1, 2, 4, ... below the core count, then every core, at three sizes.
counts=0
for ((t = 1; t < $(nproc); t *= 2)); do counts=$((counts + 1)); done
[[ $rows -eq $((3 * (counts + 1))) ]] || fail "$rows rows in the CSV: $(cat "$csv")"
awk -F, 'NR > 1 && (NF != 7 || $3 <= 0 || $6 <= 0 || $6 > $3 + 0.1) { bad = 1 } END { exit bad }' \
    "$csv" || fail "a row without positive times, or a render slower than its frame: $(cat "$csv")"
grep -q "^1920x1080" "$work/table" || fail "no table printed"
# The machine's ceiling: one row, the largest size, every core, positive times.
ceiling=$work/frame_bench_ceiling.csv
[[ $(head -1 "$ceiling") == "size,processes,alone_render_ms,together_render_ms,ceiling" ]] ||
    fail "ceiling CSV header: $(head -1 "$ceiling")"
awk -F, -v n="$(nproc)" 'NR == 2 && $1 == "1920x1080" && $2 == n && $3 > 0 && $4 > 0 && $5 > 0 {
        ok = 1 } END { exit !(ok && NR == 2) }' "$ceiling" ||
    fail "ceiling row: $(cat "$ceiling")"
grep -q "^machine ceiling at 1920x1080" "$work/table" || fail "no ceiling line printed"
# Each size's share of the ceiling: one value per round, each positive, and
# their median.
shares=$work/frame_bench_shares.csv
[[ $(head -1 "$shares") == "size,threads,round_shares_percent,median_share_percent" ]] ||
    fail "shares CSV header: $(head -1 "$shares")"
awk -F, -v n="$(nproc)" 'NR > 1 { split($3, v, " "); if ($2 != n || length(v) != 2 || v[1] <= 0 ||
        v[2] <= 0 || $4 <= 0) bad = 1; sizes++ } END { exit bad || sizes != 3 }' \
    "$shares" || fail "shares rows: $(cat "$shares")"
[[ $(grep -c "each round's against the ceiling measured beside it" "$work/table") -eq 3 ]] ||
    fail "no share lines printed: $(tail -5 "$work/table")"
# The traced-throughout table: one thread and every core at each size.
trace=$work/frame_bench_trace_all.csv
[[ $(head -1 "$trace") == "size,threads,render_median_ms,baseline_render_median_ms,render_ratio" ]] ||
    fail "trace-all CSV header: $(head -1 "$trace")"
awk -F, -v n="$(nproc)" 'NR > 1 { if (($2 != 1 && $2 != n) || $3 <= 0) bad = 1; rows++ }
        END { exit bad || rows != 6 }' "$trace" || fail "trace-all rows: $(cat "$trace")"
grep -q "^--trace-all:" "$work/table" || fail "no trace-all table printed"

# A round whose runs at once come out faster than its run alone (a host
# whose load changed within it) gets the warning. The stand-in's first
# one-thread run at 1920 x 1080 (the first round's run alone) renders in
# 9 ms, all later ones in 4 ms.
slowFirst=$work/slow-first-kestonia
cat >"$slowFirst" <<'FAKE'
#!/usr/bin/env bash
dir=$(dirname "$0")
render=9.00
if [[ " $* " == *" --size 1920x1080 "* && " $* " == *" --threads 1 "* ]]; then
    calls=$(flock "$dir/slow.lock" bash -c 'echo x >>"$1"; wc -l <"$1"' _ "$dir/slow-calls")
    ((calls == 1)) || render=4.00
fi
echo "1 frames in 0.01 s: 100.0 fps (frame time median 10.00 ms, min 10.00, max 10.00) [render median $render ms, min $render, max $render]"
FAKE
chmod +x "$slowFirst"
FRAMES=1 ROUNDS=1 bash "$(dirname "$0")/../../bench/frame_bench.sh" "$slowFirst" "$data" \
    "$work/unsound" >"$work/unsound.out" 2>&1 || fail "the benchmark failed: $(tail -2 "$work/unsound.out")"
grep -q "^warning: the host's load changed" "$work/unsound.out" ||
    fail "no warning for a ceiling above the cores: $(tail -5 "$work/unsound.out")"
# Each size's round is set against the ceiling measured beside it: every
# frame takes 10 ms, so the speed-up is 1, and the ceiling is n x 9 / 4 in the
# first size's round (its run alone the slow one) and n in the others'.
awk -F, -v n="$(nproc)" 'function near(a, b) { return a - b < 0.06 && b - a < 0.06 }
    NR == 2 { ok += $1 == "640x480" && near($4, 100 / (n * 2.25)) }
    NR > 2 { ok += near($4, 100 / n) } END { exit ok != 3 }' "$work/unsound/frame_bench_shares.csv" ||
    fail "shares not taken against each round's own ceiling: $(cat "$work/unsound/frame_bench_shares.csv")"

# A run that fails among those at once fails the benchmark, with its reason,
# instead of a ceiling worked out from nothing. The stand-in program answers
# like the real one, but its one-thread runs at 1920 x 1080 fail from the
# third on (the table's and the one alone come first).
fake=$work/fake-kestonia
cat >"$fake" <<'FAKE'
#!/usr/bin/env bash
dir=$(dirname "$0")
if [[ " $* " == *" --size 1920x1080 "* && " $* " == *" --threads 1 "* ]]; then
    calls=$(flock "$dir/calls.lock" bash -c 'echo x >>"$1"; wc -l <"$1"' _ "$dir/calls")
    ((calls < 3)) || exit 3
fi
echo "1 frames in 0.01 s: 100.0 fps (frame time median 10.00 ms, min 10.00, max 10.00) [render median 9.00 ms, min 9.00, max 9.00]"
FAKE
chmod +x "$fake"
if FRAMES=1 ROUNDS=1 bash "$(dirname "$0")/../../bench/frame_bench.sh" "$fake" "$data" \
    "$work/failing" >"$work/failing.out" 2>&1; then
    fail "a failed run among those at once passed: $(tail -2 "$work/failing.out")"
fi
grep -q "at once" "$work/failing.out" || fail "no reason given: $(tail -2 "$work/failing.out")"
# So does a program that fails in the table's runs, with the same reason.
if FRAMES=1 ROUNDS=1 bash "$(dirname "$0")/../../bench/frame_bench.sh" false "$data" \
    "$work/broken" >"$work/broken.out" 2>&1; then
    fail "a program that fails every run passed"
fi
grep -q "no summary line from false for 640x480 with 1 threads" "$work/broken.out" ||
    fail "no reason given for a failed table run: $(tail -2 "$work/broken.out")"
# Counts that are not whole numbers from 1 up are refused before any run.
for bad in "FRAMES=0" "ROUNDS=0" "FRAMES=x" "ROUNDS=-2"; do
    if env "$bad" bash "$(dirname "$0")/../../bench/frame_bench.sh" "$fake" "$data" \
        "$work/refused" >"$work/refused.out" 2>&1; then
        fail "$bad was accepted"
    fi
    grep -q "must be whole numbers" "$work/refused.out" || fail "$bad: $(cat "$work/refused.out")"
done
# So is a count of pairs that is not an even whole number (each two pairs
# take the two cores in both orders), and a count of turns that is not a
# whole number (0 leaves either out).
for refused in "PAIRS=x|PAIRS must be an even" "PAIRS=-2|PAIRS must be an even" \
    "PAIRS=3|PAIRS must be an even" "TURNS=x|TURNS must be a whole number" \
    "TURNS=-1|TURNS must be a whole number" "TURNS=2.5|TURNS must be a whole number" \
    "SIMD=avx3|SIMD must be auto, sse2, avx2 or avx512" "SIMD=--help|SIMD must be auto"; do
    bad=${refused%%|*}
    status=0
    env "$bad" bash "$(dirname "$0")/../../bench/frame_bench.sh" "$fake" "$data" \
        "$work/refused" >"$work/refused.out" 2>&1 || status=$?
    [[ $status -eq 2 ]] || fail "$bad gave exit code $status: $(cat "$work/refused.out")"
    grep -q "${refused#*|}" "$work/refused.out" || fail "$bad: $(cat "$work/refused.out")"
done
# SIMD holds every run to the target; a target the program refuses ends the
# benchmark before any run, with the program's own line and exit code 2.
held=$work/held-kestonia
cat >"$held" <<'FAKE'
#!/usr/bin/env bash
echo "$*" >>"$(dirname "$0")/held-calls"
if [[ " $* " == *" --simd avx512 "* ]]; then
    echo "kestonia: --simd: this processor has no avx512 (widest: avx2)" >&2
    exit 2
fi
echo "1 frames in 0.01 s: 100.0 fps (frame time median 10.00 ms, min 10.00, max 10.00) [render median 9.00 ms, min 9.00, max 9.00]"
FAKE
chmod +x "$held"
SIMD=sse2 FRAMES=1 ROUNDS=1 bash "$(dirname "$0")/../../bench/frame_bench.sh" "$held" "$data" \
    "$work/held" >"$work/held.out" 2>&1 || fail "SIMD=sse2 failed: $(tail -2 "$work/held.out")"
calls=$(wc -l <"$work/held-calls")
((calls > 10)) || fail "only $calls runs with SIMD=sse2"
if grep -v -e "--simd sse2" "$work/held-calls"; then fail "a run without --simd sse2"; fi
: >"$work/held-calls"
status=0
SIMD=avx512 FRAMES=1 ROUNDS=1 bash "$(dirname "$0")/../../bench/frame_bench.sh" "$held" "$data" \
    "$work/held" >"$work/held.out" 2>&1 || status=$?
[[ $status -eq 2 ]] || fail "SIMD=avx512 refused by the program gave exit code $status"
grep -q "this processor has no avx512" "$work/held.out" || fail "no reason: $(cat "$work/held.out")"
[[ $(wc -l <"$work/held-calls") -eq 1 ]] || fail "runs after the refusal: $(cat "$work/held-calls")"
# A baseline that names no commit (or would pass for an option) is refused
# before anything is built or run.
for bad in "no-such-commit-anywhere" "--output=x" "HEAD:README.md"; do
    status=0
    (cd "$(dirname "$0")" && BASELINE=$bad bash ../../bench/frame_bench.sh "$fake" "$data" \
        "$work/baseline") >"$work/baseline.out" 2>&1 || status=$?
    [[ $status -eq 2 ]] || fail "BASELINE=$bad gave exit code $status: $(cat "$work/baseline.out")"
    grep -q "is not a commit" "$work/baseline.out" || fail "BASELINE=$bad: $(cat "$work/baseline.out")"
done
echo "bench e2e: $rows rows and the ceiling"
