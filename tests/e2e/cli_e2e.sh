#!/usr/bin/env bash
# The program's command line as a user meets it: bad values, a headless run
# with its summary line and screenshot, --version.
# Usage: cli_e2e.sh KESTONIA_BINARY
set -euo pipefail

exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Each bad value: exit code 2, one line on stderr naming the option, nothing on stdout.
while IFS='|' read -r option args; do
    status=0
    # shellcheck disable=SC2086
    "$exe" $args >"$work/out" 2>"$work/err" </dev/null || status=$?
    [[ $status -eq 2 ]] || fail "'$args' gave exit code $status, not 2"
    [[ $(wc -l <"$work/err") -eq 1 ]] || fail "'$args' did not give exactly one line: $(cat "$work/err")"
    grep -q -- "$option" "$work/err" || fail "'$args' did not name $option: $(cat "$work/err")"
    grep -q -- "--help" "$work/err" || fail "'$args' did not point to --help"
    [[ ! -s $work/out ]] || fail "'$args' printed to stdout"
done <<LIST
--unknown|--unknown
--size|--size 0x0
--size|--size abc
--frames|--frames -3
--screenshot|--screenshot $work/missing/shot.png
LIST

# A headless run needs no display at all.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --headless --frames 12 --time-step 0.05 \
    --screenshot "$work/shot.png" --size 321x241 >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 0 ]] || fail "headless run gave exit code $status: $(cat "$work/err")"
summary='^12 frames in [0-9]+\.[0-9]{2} s: [0-9]+\.[0-9] fps \(frame time median [0-9]+\.[0-9] ms, min [0-9]+\.[0-9], max [0-9]+\.[0-9]\)$'
[[ $(wc -l <"$work/out") -eq 1 ]] || fail "expected one summary line: $(cat "$work/out")"
grep -Eq "$summary" "$work/out" || fail "unexpected summary line: $(cat "$work/out")"
[[ $(identify -format '%m %wx%h' "$work/shot.png") == "PNG 321x241" ]] || fail "bad screenshot"

# Headless without --frames stops by itself after 100 frames.
env -u DISPLAY "$exe" --headless >"$work/out" || fail "headless default run failed"
grep -Eq '^100 frames in ' "$work/out" || fail "headless default: $(cat "$work/out")"

# Without a display the window cannot open: one line and exit code 1.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$exe" >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 1 ]] || fail "no display gave exit code $status, not 1"
[[ $(wc -l <"$work/err") -eq 1 ]] || fail "no display: $(cat "$work/err")"

[[ $("$exe" --version) == "kestonia "* ]] || fail "--version"
echo "command line e2e passed"
