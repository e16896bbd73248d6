#!/usr/bin/env bash
# Fuzzes the four image readers (font, logo, texture, height image) with
# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer, all four
# at once, each for the same time, and says what each run found.
#
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#   SECONDS_PER_TARGET  default 180; TARGET: font logo texture bumpmap (default all)
# Environment:
#   FUZZ_BUILD  build folder (default build-fuzz), configured with clang and KESTONIA_FUZZ=ON
#   FUZZ_JOBS   processes per target (default: the machine's cores shared among the targets)
#
# Inputs found to reach new code collect in FUZZ_BUILD/corpus/TARGET, on top
# of the seeds in fuzz/corpus/TARGET. A finding (crash, failed check, leak,
# timeout, huge allocation) lands in FUZZ_BUILD/findings/TARGET, is minimised
# there, and makes the script exit 1. Once mended, copy the minimised input
# into fuzz/findings/TARGET: the test suite replays every file there.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-180}
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(font logo texture bumpmap)
build=${FUZZ_BUILD:-build-fuzz}
cores=$(nproc)
jobs=${FUZZ_JOBS:-$(( cores / ${#targets[@]} > 0 ? cores / ${#targets[@]} : 1 ))}

for target in "${targets[@]}"; do
    [[ -d fuzz/corpus/$target ]] || { echo "fuzz: unknown target '$target'" >&2; exit 2; }
done

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTONIA_FUZZ=ON >/dev/null
cmake --build "$build" -j"$cores" --target "${targets[@]/#/kestonia-fuzz-}" >/dev/null

# Inputs above 8 KiB reach no code that smaller ones do not (every size and
# header case has a small seed) and would only slow the search down. A single
# allocation above 256 MiB from such a file is a finding in itself.
options=(
    -max_len=8192
    -timeout=10
    -rss_limit_mb=4096
    -malloc_limit_mb=256
    -use_value_profile=1
    -print_final_stats=1
)

pids=()
for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target" "$build/findings/$target" "$build/logs"
    log=$build/logs/$target.log
    touch "$build/logs/$target.start"
    # Fork mode runs the jobs as children and stops at the first finding.
    "$build/fuzz/kestonia-fuzz-$target" "${options[@]}" -fork="$jobs" \
        -max_total_time="$seconds" -artifact_prefix="$build/findings/$target/" \
        "$build/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1 &
    pids+=($!)
done
echo "fuzz: ${targets[*]}, ${seconds} s each, $jobs processes per target (logs in $build/logs)"

status=0
for i in "${!targets[@]}"; do
    wait "${pids[$i]}" || true
done

for target in "${targets[@]}"; do
    log=$build/logs/$target.log
    # Fork mode's progress lines read "#EXECS: cov: N ft: N corp: N exec/s N ...".
    last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -n1 || true)
    execs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
    cov=$(sed -E 's/.* cov: ([0-9]+).*/\1/' <<<"$last")
    findings=()
    while IFS= read -r -d '' file; do
        findings+=("$file")
    done < <(find "$build/findings/$target" -maxdepth 1 -type f \
                 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \
                    -o -name 'slow-unit-*' \) -newer "$build/logs/$target.start" -print0 2>/dev/null || true)
    # The cov figure of one process replaying the whole corpus, comparable
    # from run to run (fork mode's own figure sums over its jobs).
    replay=$("$build/fuzz/kestonia-fuzz-$target" "${options[@]}" -runs=0 \
                 "$build/corpus/$target" "fuzz/corpus/$target" 2>&1 | grep -E 'INITED cov:' | tail -n1 || true)
    [[ -n $replay ]] && cov=$(sed -E 's/.* cov: ([0-9]+).*/\1/' <<<"$replay")
    if [[ -z $last ]]; then
        echo "fuzz: $target: no progress reported; see $log" >&2
        status=1
        continue
    fi
    if [[ ${#findings[@]} -eq 0 ]] && ! grep -qE '^==[0-9]+==ERROR|ERROR: libFuzzer|runtime error:' "$log"; then
        echo "fuzz: $target: ${execs:-?} executions, cov ${cov:-?}: nothing found"
        continue
    fi
    status=1
    echo "fuzz: $target: ${execs:-?} executions, cov ${cov:-?}: FOUND ${#findings[@]} input(s); see $log" >&2
    for file in "${findings[@]}"; do
        minimised=$file.min
        "$build/fuzz/kestonia-fuzz-$target" -minimize_crash=1 -max_total_time=30 \
            -exact_artifact_path="$minimised" "$file" >/dev/null 2>&1 || true
        [[ -s $minimised ]] || minimised=$file
        echo "  $minimised (after the mend: copy to fuzz/findings/$target/)" >&2
    done
done
exit $status
