#!/usr/bin/env bash
# The program's command line as a user meets it: bad values, a headless run
# with its summary line and screenshot, absurd but valid values, broken
# images, running out of memory, --version.
# Usage: cli_e2e.sh KESTONIA_BINARY [DATA_DIR]
set -euo pipefail

exe=$1
# The generated images, when given; without them the runs below use the
# fallbacks and print a note for each image.
data=()
[[ -n ${2:-} ]] && data=(--data "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

echo "not a folder" >"$work/a-file"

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
--simd|--simd avx3
--size|--size abc
--frames|--frames -3
--screenshot|--screenshot $work/missing/shot.png
--size|--size 100000x100000
--size|--size 65536x65536
--frames|--frames 0
--time-step|--time-step -1
--start-time|--time-step 0.02 --start-time 1e31
--threads|--threads 1025
--data|--data $work/a-file
--data|--data $work/missing
LIST

# A headless run needs no display at all.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --headless --frames 12 --time-step 0.05 \
    --screenshot "$work/shot.png" --size 321x241 >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 0 ]] || fail "headless run gave exit code $status: $(cat "$work/err")"
summary='^12 frames in [0-9]+\.[0-9]{2} s: [0-9]+\.[0-9] fps \(frame time median [0-9]+\.[0-9]{2} ms, min [0-9]+\.[0-9]{2}, max [0-9]+\.[0-9]{2}\)$'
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
grep -q -- "--headless" "$work/err" || fail "no display: no word of --headless: $(cat "$work/err")"
# A display named but not there: our one line, no library's before it.
status=0
# (The X library keeps what a failed connection allocated: no leak check.)
env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=:9876 \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$exe" >"$work/out" 2>"$work/err" \
    || status=$?
[[ $status -eq 1 && $(wc -l <"$work/err") -eq 1 ]] && grep -q '^kestonia: cannot open a window: .*--headless' "$work/err" \
    || fail "an absent display (exit code $status): $(cat "$work/err")"

# --overlay none gives the render alone: the picture of a run whose font and
# logo are missing (they then draw nothing); rate keeps the text and drops
# the logo. A headless run's rate shown is the true one (on the wall clock;
# the fixed clock shows its own): its last half second against the whole
# run, so within a factor of two on a loaded machine or under a sanitizer,
# where a drained pipeline's figure was thirty times the summary's.
if [[ ${#data[@]} -gt 0 ]]; then
    mkdir "$work/bare"
    for image in "${data[1]}"/*.tga; do
        case $(basename "$image") in terminal2_10x18.tga | Kestonia.tga) ;; *) cp "$image" "$work/bare/" ;; esac
    done
    shot() { "$exe" --headless --frames 2 --time-step 0.02 --start-time 52 --size 200x150 "$@" >/dev/null 2>&1; }
    shot --data "$work/bare" --screenshot "$work/bare.png" || fail "the run without font and logo failed"
    shot "${data[@]}" --overlay none --screenshot "$work/none.png" || fail "--overlay none failed"
    shot "${data[@]}" --overlay rate --screenshot "$work/rate.png" || fail "--overlay rate failed"
    shot "${data[@]}" --screenshot "$work/all.png" || fail "--overlay all failed"
    cmp -s "$work/bare.png" "$work/none.png" || fail "--overlay none is not the render alone"
    # The pixels alone (a PNG written by convert would carry its own dates).
    region() { convert "$1" -crop "$2" +repage ppm:- | md5sum; }
    [[ $(region "$work/rate.png" 200x40+0+110) == $(region "$work/bare.png" 200x40+0+110) ]] \
        || fail "--overlay rate still draws the logo"
    [[ $(region "$work/rate.png" 60x18+0+0) != $(region "$work/bare.png" 60x18+0+0) ]] \
        || fail "--overlay rate drops the frame rate"
    [[ $(region "$work/all.png" 200x40+0+110) != $(region "$work/bare.png" 200x40+0+110) ]] \
        || fail "--overlay all has no logo"
fi
"$exe" --headless --frames 400 --size 96x72 --threads 2 --stats >"$work/out" || fail "the rate run failed"
summary=$(grep -Eo '[0-9.]+ fps' "$work/out" | head -n1 | cut -d' ' -f1)
shown=$(grep -Eo 'rate shown [0-9.]+' "$work/out" | cut -d' ' -f3)
# The figure is the last half second's, which a loaded machine (or a
# sanitizer) can slow to a fraction of the run's mean; the fault this guards
# against, frames of a drained pipeline counted as presented, read about 30
# times the summary.
awk -v a="$summary" -v b="$shown" 'BEGIN { exit !(b > 0.1 * a && b < 5 * a) }' \
    || fail "the rate shown ($shown) is not the summary's ($summary): $(cat "$work/out")"

# Rough edges a first run meets: one plain line and exit code 2 each.
while IFS='|' read -r args expected; do
    status=0
    # shellcheck disable=SC2086
    "$exe" --headless $args >"$work/out" 2>"$work/err" || status=$?
    [[ $status -eq 2 && $(wc -l <"$work/err") -eq 1 ]] && grep -qF -- "$expected" "$work/err" \
        || fail "'$args' (exit code $status): $(cat "$work/err")"
done <<LIST
--screenshot $work/x.jpg|--screenshot: '$work/x.jpg': the name must end in .png
--screenshot $work/.png|the file needs a name before its extension
--explore=1|--explore takes no value
--overlay some|--overlay: expected all, rate or none, got 'some'
--max-fps 60.5|--max-fps: expected a whole number of frames a second from 0 to 10000
--supersample 5|--supersample: expected a whole number from 1 to 4, got '5'
LIST
"$exe" --headless --frames 1 "${data[@]}" --screenshot "$work/X.PNG" >"$work/out" || fail "X.PNG refused"
grep -Eq '^1 frame in ' "$work/out" || fail "one frame: $(cat "$work/out")"
# The help fits a terminal of 80 columns and lists the keys.
"$exe" --help >"$work/help"
awk 'length > 79 { bad = 1 } END { exit bad }' "$work/help" || fail "a help line is wider than 79 columns"
grep -q '^ *Cannot be used with --headless\.$' "$work/help" || fail "the help does not put --fullscreen's constraint on its own line"
for key in 'space' 'escape, q' 'F11, Alt+Enter' '\[ \]'; do
    grep -q "^  $key " "$work/help" || fail "the help does not list the key $key"
done

# Magenta is the colour of a ray that left the room, which is what a camera
# driven by a broken clock reading would show.
magenta_pixels() {
    convert "$1" -fill black +opaque 'rgb(255,0,255)' -fill white -opaque 'rgb(255,0,255)' \
        -format '%[fx:round(mean*w*h)]' info:
}

# A clock far from zero, either way, still places the camera inside the room.
for start in 1e7 -1e7 1e9; do
    "$exe" --headless --frames 2 --time-step 0.02 --start-time "$start" --size 160x120 "${data[@]}" \
        --screenshot "$work/far.png" >/dev/null 2>&1 || fail "--start-time $start did not run"
    [[ $(magenta_pixels "$work/far.png") -eq 0 ]] || fail "--start-time $start shows rays leaving the room"
    [[ $(identify -format '%k' "$work/far.png") -gt 1000 ]] || fail "--start-time $start gave a flat picture"
done

# A still clock, the smallest sizes and sizes the sample grid does not divide.
for args in "--time-step 0" "--size 1x1" "--size 2x3" "--size 7x5"; do
    # shellcheck disable=SC2086
    "$exe" --headless --frames 3 $args --screenshot "$work/small.png" >"$work/out" 2>&1 \
        || fail "'$args' failed: $(cat "$work/out")"
    grep -Eq '^3 frames in ' "$work/out" || fail "'$args': $(cat "$work/out")"
done
[[ $(identify -format '%wx%h' "$work/small.png") == 7x5 ]] || fail "7x5 screenshot has another size"

# More threads than the machine has cores only take turns: the same picture.
"$exe" --headless --frames 3 --time-step 0.37 --size 161x121 --threads 1 \
    --screenshot "$work/one.png" >/dev/null 2>&1 || fail "--threads 1 failed"
"$exe" --headless --frames 3 --time-step 0.37 --size 161x121 --threads $(( $(nproc) * 4 + 3 )) \
    --screenshot "$work/many.png" >/dev/null 2>&1 || fail "more threads than cores failed"
[[ $(compare -metric AE "$work/one.png" "$work/many.png" null: 2>&1) == 0 ]] \
    || fail "more threads than cores changed the picture"

# A frame large enough to be copied into the console on the render threads
# (a view shows one frame at a time, so the threads are free to copy it): the
# same picture as when one thread copies it. Without a view the frame is
# shown while the next is drawn: the same picture again.
for view in samples picture; do
    "$exe" --headless --frames 2 --time-step 0.37 --size 641x239 --threads 1 --view "$view" \
        --screenshot "$work/one.png" >/dev/null 2>&1 || fail "--threads 1 --view $view failed"
    "$exe" --headless --frames 2 --time-step 0.37 --size 641x239 --threads 7 --view "$view" \
        --screenshot "$work/seven.png" >/dev/null 2>&1 || fail "--threads 7 --view $view failed"
    cmp -s "$work/one.png" "$work/seven.png" || fail "seven threads changed the $view view"
done

# Every vector target the processor has, forced in turn, with adaptive and
# traced pictures: the same bytes as the base target's. One it lacks is
# refused like a bad value.
for mode in "" "--trace-all"; do
    # shellcheck disable=SC2086
    "$exe" --headless --frames 2 --time-step 1.3 --size 203x117 --simd sse2 $mode "${data[@]}" \
        --screenshot "$work/sse2.png" >/dev/null 2>&1 || fail "--simd sse2 $mode failed"
    for target in avx2 avx512; do
        status=0
        # shellcheck disable=SC2086
        "$exe" --headless --frames 2 --time-step 1.3 --size 203x117 --simd $target $mode \
            "${data[@]}" --screenshot "$work/$target.png" >/dev/null 2>"$work/err" || status=$?
        if [[ $status -eq 2 ]]; then
            grep -q -- "--simd: this processor has no $target" "$work/err" \
                || fail "--simd $target refused without saying why: $(cat "$work/err")"
            continue
        fi
        [[ $status -eq 0 ]] || fail "--simd $target $mode failed: $(cat "$work/err")"
        cmp -s "$work/sse2.png" "$work/$target.png" || fail "--simd $target $mode changed the picture"
    done
done

# A folder whose images are all broken is not a bad option: one note per
# image, the documented fallbacks, exit code 0.
broken=$work/broken
mkdir -p "$broken/texmarble.tga"
printf 'TRUEVISION' >"$broken/terminal2_10x18.tga"
: >"$broken/Kestonia.tga"
printf '\0\0\12\0\0\0\0\0\0\0\0\0\200\0\200\0\30\0' >"$broken/texbric3.tga"
printf '\0\0\2\0\0\0\0\0\0\0\0\0\377\377\377\377\30\0' >"$broken/texwood.tga"
printf '\0\0\2\0\0\0\0\0\0\0\0\0\2\0\2\0\40\0' >"$broken/bumbric2.tga"
status=0
"$exe" --headless --frames 4 --data "$broken" >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 0 ]] || fail "a folder of broken images gave exit code $status: $(cat "$work/err")"
grep -Eq '^4 frames in ' "$work/out" || fail "broken images: $(cat "$work/out")"
[[ $(wc -l <"$work/err") -eq 8 ]] || fail "expected one note for each of the 8 images: $(cat "$work/err")"
for image in terminal2_10x18 Kestonia texbric3 bumbric2 texwood texgreen texmarble bumwater; do
    grep -q "^kestonia: $broken/$image.tga: .*; " "$work/err" || fail "no note for $image.tga: $(cat "$work/err")"
done

# Memory that runs out after the size check (here capped for the process) is
# one line and exit code 1, never an escaping exception. The sanitizers'
# shadow memory cannot be mapped under such a cap, so a sanitized build (the
# build says so in KESTONIA_SANITIZED) skips this.
if [[ ${KESTONIA_SANITIZED:-0} != 1 ]]; then
    status=0
    (ulimit -v 1500000 && exec "$exe" --headless --frames 1 --size 16000x16000 "${data[@]}") \
        >"$work/out" 2>"$work/err" || status=$?
    [[ $status -eq 1 ]] || fail "running out of memory gave exit code $status: $(cat "$work/err")"
    # Notes about missing images may come first; the failure itself is one line.
    [[ $(grep -vc '\.tga: ' "$work/err") -eq 1 ]] || fail "running out of memory: $(cat "$work/err")"
    grep -q -- "--size" "$work/err" || fail "running out of memory did not point to --size"
fi

[[ $("$exe" --version) == "kestonia "* ]] || fail "--version"
echo "command line e2e passed"
