#!/usr/bin/env bash
# --benchmark as a user and a parser meet it: the frozen summary line, the
# JSON and CSV reports read back, the same checksum on every vector target and
# thread count, overlays left out of the checksum, a wrong expected checksum
# giving the invalid line and its exit code, and bad names and combinations
# refused. The runs use a small custom size; without KESTONIA_SANITIZED the
# 640x480 workload also runs on every target, against the checksum the
# program carries. Nothing here is timed.
# Usage: benchmark_e2e.sh KESTONIA_BINARY DATA_DIR
set -euo pipefail

exe=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# A custom size takes the named workload's frames: 3840x2160 has the fewest.
small=(--benchmark 3840x2160 --size 64x48 --data "$data")
line='^kestonia-benchmark 1: [^ ,]+, [0-9]+ threads?, (sse2|avx2|avx512): [0-9]+\.[0-9] fps, [0-9]+\.[0-9] Mrays/s \(median of [0-9]+, 1 % low [0-9]+\.[0-9] fps, cv [0-9]+\.[0-9] %\), checksum [0-9a-f]{16} (valid|invalid|unverified)(; warning: [^;]+)*$'

# Bad names and combinations: exit code 2, one line naming the option, nothing on stdout.
while IFS='|' read -r option args; do
    status=0
    # shellcheck disable=SC2086
    "$exe" $args >"$work/out" 2>"$work/err" </dev/null || status=$?
    [[ $status -eq 2 ]] || fail "'$args' gave exit code $status, not 2"
    [[ $(wc -l <"$work/err") -eq 1 ]] || fail "'$args' did not give one line: $(cat "$work/err")"
    grep -q -- "$option" "$work/err" || fail "'$args' did not name $option: $(cat "$work/err")"
    [[ ! -s $work/out ]] || fail "'$args' printed to stdout"
done <<LIST
--benchmark|--benchmark 800x600
--benchmark|--benchmark 1920X1080
--frames|--benchmark --frames 10
--time-step|--benchmark --time-step 0.1
--screenshot|--benchmark --screenshot $work/shot.png
--record|--benchmark --record $work/clip.mp4
--explore|--benchmark --explore
--view|--benchmark --view samples
--stats|--benchmark 640x480 --stats
--camera|--benchmark --camera 0,0,100,0,0
--overlay|--benchmark --overlay none
--supersample|--benchmark --supersample 2
--simd all|--simd all
--threads sweep|--threads sweep --headless
--format|--format json
--format|--benchmark --format xml
--expect-checksum|--benchmark --expect-checksum 12345
--expect-checksum|--expect-checksum 0123456789abcdef
--threads sweep|--benchmark --simd all --threads sweep
--output|--benchmark --output $work/result.json
--output|--benchmark --format json --output $work
--threads|--benchmark --threads many
LIST

# The summary line, alone on stdout; the checksum the same on every target
# and thread count.
checksums=()
for threads in 1 3; do
    for simd in sse2 avx2 avx512; do
        "$exe" --simd "$simd" --threads 1 --size 8x8 --headless --frames 1 >/dev/null 2>&1 || continue
        "$exe" "${small[@]}" --threads "$threads" --simd "$simd" >"$work/out" 2>"$work/err" ||
            fail "$threads threads on $simd: exit code $?: $(cat "$work/err")"
        [[ $(wc -l <"$work/out") -eq 1 ]] || fail "not one line: $(cat "$work/out")"
        grep -Eq "$line" "$work/out" || fail "summary line: $(cat "$work/out")"
        grep -q "64x48-custom, $threads thread.*, $simd: .* unverified" "$work/out" ||
            fail "workload, threads or target: $(cat "$work/out")"
        checksums+=("$(grep -Eo 'checksum [0-9a-f]{16}' "$work/out")")
    done
done
[[ $(printf '%s\n' "${checksums[@]}" | sort -u | wc -l) -eq 1 ]] ||
    fail "checksums differ: ${checksums[*]}"
checksum=${checksums[0]#checksum }

# The frame-rate text and the logo are not part of the pictures checked.
mkdir "$work/plain"
for image in "$data"/*.tga; do
    case $(basename "$image") in terminal2_10x18.tga | Kestonia.tga) ;; *) cp "$image" "$work/plain/" ;; esac
done
"$exe" --benchmark 3840x2160 --size 64x48 --data "$work/plain" >"$work/out" 2>/dev/null
grep -q "checksum $checksum unverified" "$work/out" || fail "without text and logo: $(cat "$work/out")"

# The checksum given as the expected one is valid; another is invalid, with
# one line on stderr and exit code 3.
"$exe" "${small[@]}" --expect-checksum "$checksum" >"$work/out" 2>"$work/err" ||
    fail "the expected checksum failed: $(cat "$work/err")"
grep -q "checksum $checksum valid" "$work/out" || fail "not valid: $(cat "$work/out")"
status=0
"$exe" "${small[@]}" --expect-checksum 0123456789abcdef >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 3 ]] || fail "a wrong checksum gave exit code $status, not 3"
grep -Eq "$line" "$work/out" && grep -q "checksum $checksum invalid" "$work/out" ||
    fail "invalid summary line: $(cat "$work/out")"
[[ $(wc -l <"$work/err") -eq 1 ]] && grep -q "checksum $checksum, expected 0123456789abcdef" "$work/err" ||
    fail "invalid line: $(cat "$work/err")"

# JSON on stdout (the summary line then on stderr), read back with a JSON reader.
"$exe" "${small[@]}" --threads 2 --format json >"$work/result.json" 2>"$work/err"
grep -Eq "$line" "$work/err" || fail "summary line with JSON: $(cat "$work/err")"
python3 - "$work/result.json" "$checksum" <<'PY' || fail "JSON: $(head -c 2000 "$work/result.json")"
import json, sys
doc = json.load(open(sys.argv[1]))
assert doc["format"] == "kestonia-benchmark" and doc["version"] == 1 and doc["valid"] is True
assert doc["program"]["version"] and doc["program"]["commit"] and doc["program"]["compiler"]
assert doc["program"]["optimised"] in (True, False) and doc["program"]["build_type"]
m = doc["machine"]
assert m["logical_processors"] >= 1 and m["processor"] and m["kernel"].startswith("Linux")
assert "sse2" in m["simd_available"] and isinstance(m["caches"], dict)
w = doc["workload"]
assert (w["name"], w["width"], w["height"], w["custom"]) == ("64x48-custom", 64, 48, True)
assert w["frames"] > 0 and w["warm_up_frames"] > 0 and w["repetitions"] >= 3 and w["time_step"] > 0
assert w["expected_checksum"] is None
[run] = doc["runs"]
assert run["threads"] == 2 and run["status"] == "unverified" and run["checksum"] == sys.argv[2]
assert len(run["repetitions"]) == w["repetitions"]
for r in run["repetitions"]:
    assert r["checksum"] == sys.argv[2] and r["fps"] > 0 and r["rays"] > 0
    assert 0 < r["frame_time_ms"]["min"] <= r["frame_time_ms"]["median"] <= r["frame_time_ms"]["max"]
    assert r["render_time_ms"]["median"] > 0 and r["one_percent_low_fps"] > 0
assert run["score"]["fps"] > 0 and run["score"]["mrays_per_second"] > 0
assert run["summary"].startswith("kestonia-benchmark 1: 64x48-custom, 2 threads, ")
PY

# CSV into a file, written whole; the summary line stays on stdout.
echo "older" >"$work/result.csv"
"$exe" "${small[@]}" --format csv --output "$work/result.csv" >"$work/out" 2>"$work/err"
grep -Eq "$line" "$work/out" || fail "summary line with --output: $(cat "$work/out")"
python3 - "$work/result.csv" "$checksum" <<'PY' || fail "CSV: $(cat "$work/result.csv")"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="")))
assert len(rows) == 3, rows
for i, row in enumerate(rows, 1):
    assert row["workload"] == "64x48-custom" and row["repetition"] == str(i)
    assert row["checksum"] == sys.argv[2] and float(row["fps"]) > 0 and row["status"] == "unverified"
PY
[[ -z $(find "$work" -maxdepth 1 -name '.*.part') ]] || fail "a temporary file was left"

# The sweeps: a table after the runs' lines, one checksum for all.
"$exe" "${small[@]}" --simd all >"$work/out" 2>"$work/err" || fail "--simd all: $(cat "$work/err")"
grep -q "^target  *fps  checksum$" "$work/out" || fail "--simd all table: $(cat "$work/out")"
[[ $(grep -c "^sse2 .* $checksum$" "$work/out") -eq 1 ]] || fail "--simd all rows: $(cat "$work/out")"
"$exe" "${small[@]}" --threads sweep >"$work/out" 2>"$work/err" || fail "--threads sweep: $(cat "$work/err")"
grep -q "^threads  *fps  speed-up  efficiency  checksum$" "$work/out" || fail "sweep table: $(cat "$work/out")"
grep -Eq "^ +1 +[0-9.]+ +1\.00 +100 %  $checksum$" "$work/out" || fail "sweep's first row: $(cat "$work/out")"
[[ $(grep -c " $checksum$" "$work/out") -eq $(grep -c '^kestonia-benchmark' "$work/out") ]] ||
    fail "a sweep row per run: $(cat "$work/out")"

# A named workload's pictures are the ones the program carries the checksum
# of, on every target this processor has (slow under the sanitizers: left to
# the plain build).
if [[ -z ${KESTONIA_SANITIZED:-} ]]; then
    "$exe" --benchmark 640x480 --data "$data" --simd all >"$work/out" 2>"$work/err" ||
        fail "640x480 on every target: $(cat "$work/out" "$work/err")"
    [[ $(grep -c "^kestonia-benchmark 1: 640x480, .* valid" "$work/out") -ge 1 ]] &&
        ! grep -q "invalid" "$work/out" || fail "640x480: $(cat "$work/out")"
fi
echo "benchmark e2e: all passed"
