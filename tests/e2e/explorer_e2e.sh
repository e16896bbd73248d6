#!/usr/bin/env bash
# The explorer and the views as a user meets them, offscreen with scripted
# input: flying moves the camera by speed x time and never out of the room, a
# paused scene shows the same frame again, `t` gives the trace-all picture,
# the samples view's classes add up to the renderer's counts, screenshots and
# quitting by key, and bad scripts refused before anything opens.
# Usage: explorer_e2e.sh KESTONIA_BINARY [DATA_DIR]
set -euo pipefail

exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
data=()
[[ -n ${2:-} ]] && data=(--data "$(cd "$2" && pwd)")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A small picture on the fixed clock: every run below repeats exactly. Two
# threads, so that the many short runs stay cheap on a small machine too
# (the picture is the same for any thread count).
base=(--headless --size 161x121 --time-step 0.02 --start-time 52 --threads 2 "${data[@]}")

# run NAME FRAMES SCRIPT [OPTIONS...]: the script's text goes to NAME.txt, the
# summary line to NAME.out and the last frame to NAME.png.
run() {
    local name=$1 frames=$2 script=$3
    shift 3
    printf '%s\n' "$script" >"$work/$name.txt"
    "$exe" "${base[@]}" --frames "$frames" --input "$work/$name.txt" \
        --screenshot "$work/$name.png" "$@" >"$work/$name.out" 2>"$work/$name.err" \
        || fail "$name: exit code $?: $(cat "$work/$name.err")"
}

camera() {
    grep -Eo 'camera at [-0-9. ]+' "$work/$1.out" | cut -d' ' -f3- \
        || fail "$1: no camera position in: $(cat "$work/$1.out")"
}

same() { [[ $(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true) == 0 ]]; }

# Holding w for frames 0 to 10 moves the camera 10 steps of 0.02 s at 100
# units a second: 20 units along where it looks, and the picture changes.
run still 11 "" --explore --stats
run forward 11 "0 down w" --explore --stats
read -r x0 y0 z0 <<<"$(camera still)"
read -r x1 y1 z1 <<<"$(camera forward)"
awk -v a="$x0" -v b="$y0" -v c="$z0" -v d="$x1" -v e="$y1" -v f="$z1" \
    'BEGIN { l = sqrt((d-a)^2 + (e-b)^2 + (f-c)^2); exit !(l > 19.99 && l < 20.01) }' \
    || fail "holding w moved the camera from ($x0 $y0 $z0) to ($x1 $y1 $z1), not 20 units"
same still forward && fail "holding w did not change the picture"
grep -Eq '^11 frames in ' "$work/forward.out" || fail "a key other than the explorer's own ended it"
# With shift, four times as far.
run faster 11 $'0 down shift\n0 down w' --explore --stats
read -r x2 y2 z2 <<<"$(camera faster)"
awk -v a="$x0" -v b="$y0" -v c="$z0" -v d="$x2" -v e="$y2" -v f="$z2" \
    'BEGIN { l = sqrt((d-a)^2 + (e-b)^2 + (f-c)^2); exit !(l > 79.99 && l < 80.01) }' \
    || fail "shift and w moved the camera $x2 $y2 $z2 from $x0 $y0 $z0, not 80 units"

# Flown at every wall, the floor and the ceiling for long, fast and turning,
# the camera stays inside the room by its margin.
for keys in "w" "s" "a" "d" "r" "f" "w left" "s right" "w r" "a f"; do
    script="0 down shift"
    for key in $keys; do script+=$'\n'"0 down $key"; done
    run wall 120 "$script" --explore --stats --size 41x31
    read -r x y z <<<"$(camera wall)"
    awk -v x="$x" -v y="$y" -v z="$z" \
        'BEGIN { exit !(x >= -248 && x <= 248 && y >= -248 && y <= 248 && z >= 8 && z <= 248) }' \
        || fail "flying '$keys' left the room: camera at $x $y $z"
done

# A paused scene shows the same frame however long it stays paused (the
# moving lights would change it otherwise), once its still picture is
# refined (16 frames); `.` steps it on.
run paused5 20 "1 press space" --explore
run paused9 24 "1 press space" --explore
same paused5 paused9 || fail "a paused scene rendered different frames"
run running5 5 "" --explore
run running9 9 "" --explore
same running5 running9 && fail "the running scene did not move"
run stepped 24 $'1 press space\n4 press .' --explore
same paused9 stepped && fail "'.' did not step the paused clock"

# t switches to tracing every pixel: exactly the --trace-all picture.
run traced 4 "1 press t" --explore
run reference 4 "" --explore --trace-all
run adaptive 4 "" --explore
same traced reference || fail "t did not give the --trace-all picture"
same traced adaptive && fail "t changed nothing"

# The samples view's classes add up to what the renderer counted, whether
# the view comes from the option or from v in the explorer; on a still
# clock the per-frame averages are exact.
check_classes() {
    local line
    line=$(cat "$work/$1.out")
    local traced interpolated grid first second inter all
    traced=$(grep -Eo '[0-9]+ traced,' <<<"$line" | head -n1 | cut -d' ' -f1)
    interpolated=$(grep -Eo '[0-9]+ interpolated;' <<<"$line" | cut -d' ' -f1)
    read -r grid first second inter all <<<"$(grep -Eo 'samples view per frame: .*\]' <<<"$line" |
        grep -Eo '[0-9]+ (grid|step [12]|interpolated|traced-all)' | cut -d' ' -f1 | tr '\n' ' ')"
    [[ -n $grid ]] || fail "$1: no class counts in: $line"
    [[ $((grid + first + second + all)) -eq $traced ]] \
        || fail "$1: the classes traced ($grid + $first + $second + $all) are not the $traced counted"
    [[ $inter -eq $interpolated ]] || fail "$1: $inter interpolated in the view, $interpolated counted"
    [[ $grid -gt 0 && $first -gt 0 && $second -gt 0 ]] || [[ $all -gt 0 ]] \
        || fail "$1: a class is missing: $line"
}
run samples 1 "" --view samples --stats
check_classes samples
run samples_odd 1 "" --view samples --stats --size 200x150 --threads 3
check_classes samples_odd
base=(--headless --size 161x121 --time-step 0 --start-time 52 --threads 2 "${data[@]}")
run cycled 3 "0 press v" --explore --stats
check_classes cycled
run cycled_all 3 $'0 press v\n0 press t' --explore --stats
check_classes cycled_all
grep -q ' 0 grid, 0 step 1, 0 step 2, 0 interpolated, 19481 traced-all' "$work/cycled_all.out" \
    || fail "trace-all samples view: $(cat "$work/cycled_all.out")"
base=(--headless --size 161x121 --time-step 0.02 --start-time 52 --threads 2 "${data[@]}")

# The difference view of a trace-all frame has nothing to show; of an
# adaptive frame it shows where the two differ.
run diff_none 2 "" --view difference --trace-all --size 321x241
run diff_some 2 "" --view difference --size 321x241
# Between the lines of text and the colour key.
lit() { convert "$work/$1.png" -crop 321x90+0+60 -threshold 0 -format '%[fx:round(mean*w*h)]' info:; }
[[ $(lit diff_none) -eq 0 ]] || fail "the difference of a trace-all frame is not black"
[[ $(lit diff_some) -gt 20 ]] || fail "the difference of an adaptive frame shows nothing"
key=$(convert "$work/diff_none.png" -crop 130x90+0+151 -fill black +opaque 'rgb(255,255,255)' \
    -threshold 0 -format '%[fx:round(mean*w*h)]' info:)
[[ $key -gt 20 ]] || fail "the difference view has no colour key (white swatch)"

# c prints the view as one option, and that option starts the explorer
# there: the same frame, byte for byte, on the same clock.
run flown 10 $'0 down w\n0 down left\n0 drag 40 -25\n5 up w\n5 up left\n6 press c' --explore
printed=$(grep -Eo -- '--camera [-0-9.,]+$' "$work/flown.out") \
    || fail "c printed no camera: $(cat "$work/flown.out")"
[[ $printed =~ ^--camera\ -?[0-9]+\.[0-9]{3}(,-?[0-9]+\.[0-9]{3}){4}$ ]] || fail "c printed '$printed'"
run placed 10 "" --explore $printed
same flown placed || fail "$printed did not reproduce the view c printed"
status=0
"$exe" --headless --camera 0,0,300,0,0 >/dev/null 2>"$work/err" || status=$?
[[ $status -eq 2 && $(wc -l <"$work/err") -eq 1 ]] && grep -q -- "--camera: '0,0,300,0,0': Z must be 8 to 248" "$work/err" \
    || fail "a camera outside the room: $(cat "$work/err")"

# --supersample: the same bytes on any thread count and vector target, 1 is
# the plain picture, and a still explorer refines its picture frame by frame
# to exactly --supersample 4 of that view (16 frames after the pause).
view=(--headless --size 161x121 --time-step 0 --start-time 52 --overlay none
      --camera 100.000,-50.000,120.000,150.000,-10.000 "${data[@]}")
"$exe" "${view[@]}" --frames 1 --supersample 4 --threads 3 --screenshot "$work/ss4.png" >/dev/null \
    || fail "--supersample 4 failed"
"$exe" "${view[@]}" --frames 1 --supersample 4 --threads 1 --simd sse2 --screenshot "$work/ss4b.png" \
    >/dev/null || fail "--supersample 4 on one thread failed"
cmp -s "$work/ss4.png" "$work/ss4b.png" || fail "--supersample 4 differs with the threads or the target"
"$exe" "${view[@]}" --frames 1 --screenshot "$work/ss0.png" >/dev/null || fail "the plain view failed"
"$exe" "${view[@]}" --frames 1 --supersample 1 --screenshot "$work/ss1.png" >/dev/null \
    || fail "--supersample 1 failed"
cmp -s "$work/ss0.png" "$work/ss1.png" || fail "--supersample 1 is not the plain picture"
cmp -s "$work/ss0.png" "$work/ss4.png" && fail "--supersample 4 changed nothing"
printf '0 press space\n' >"$work/pause.txt"
"$exe" "${view[@]}" --explore --frames 20 --input "$work/pause.txt" --screenshot "$work/refined.png" \
    >/dev/null || fail "the refining explorer failed"
cmp -s "$work/ss4.png" "$work/refined.png" || fail "the explorer's refined still is not --supersample 4"
# The plain demo held at a camera is the explorer's view there.
"$exe" "${view[@]}" --explore --frames 1 --screenshot "$work/explored.png" >/dev/null \
    || fail "the explorer at a camera failed"
cmp -s "$work/ss0.png" "$work/explored.png" || fail "--camera shows another view in the plain demo"

# p writes the next free kestonia-NNNN.png in the working directory; escape
# ends the run early with its summary line.
mkdir "$work/shots"
: >"$work/shots/kestonia-0001.png"
printf '2 press p\n4 press p\n6 press escape\n' >"$work/shots.txt"
(cd "$work/shots" && "$exe" "${base[@]}" --explore --frames 100 --input "$work/shots.txt") \
    >"$work/shots.out" 2>"$work/shots.err" || fail "screenshots: $(cat "$work/shots.err")"
grep -q '^kestonia: screenshot written to kestonia-0002.png$' "$work/shots.out" \
    || fail "no screenshot 2: $(cat "$work/shots.out")"
grep -q '^kestonia: screenshot written to kestonia-0003.png$' "$work/shots.out" \
    || fail "no screenshot 3: $(cat "$work/shots.out")"
[[ $(identify -format '%m %wx%h' "$work/shots/kestonia-0003.png") == "PNG 161x121" ]] \
    || fail "the screenshot is not a 161x121 PNG"
grep -Eq '^6 frames in ' "$work/shots.out" || fail "escape did not end the run: $(cat "$work/shots.out")"
# A link planted under the next name is passed over, not written through.
mkdir "$work/planted"
ln -s target.png "$work/planted/kestonia-0001.png"
echo "1 press p" >"$work/p1.txt"
(cd "$work/planted" && "$exe" "${base[@]}" --explore --frames 100 --input "$work/p1.txt") \
    >"$work/planted.out" 2>"$work/planted.err" || fail "planted link: $(cat "$work/planted.err")"
grep -q '^kestonia: screenshot written to kestonia-0002.png$' "$work/planted.out" \
    || fail "a planted link was not passed over: $(cat "$work/planted.out" "$work/planted.err")"
[[ ! -e $work/planted/target.png ]] || fail "the screenshot was written through a planted link"
[[ $(identify -format '%m' "$work/planted/kestonia-0002.png") == PNG ]] || fail "no PNG after the link"
# A folder that cannot take the screenshot (none can be made in /proc, even
# by root): one line, and the run goes on.
(cd /proc && "$exe" "${base[@]}" --explore --frames 4 --input "$work/p1.txt") \
    >"$work/nowhere.out" 2>"$work/nowhere.err" || fail "unwritable folder: exit code $?"
[[ $(wc -l <"$work/nowhere.err") -eq 1 ]] \
    && grep -q "^kestonia: cannot write screenshot 'kestonia-0001.png': " "$work/nowhere.err" \
    || fail "unwritable folder: $(cat "$work/nowhere.err")"
grep -Eq '^4 frames in ' "$work/nowhere.out" || fail "unwritable folder: $(cat "$work/nowhere.out")"
# q ends the explorer on the frame shown when it came, as any key ends the
# plain demo: the same frames either way (the first frame is always shown).
for n in 0 1 5; do
    frames=$((n > 0 ? n : 1))
    run quit 100 "$n press q" --explore
    grep -Eq "^$frames frames? in " "$work/quit.out" || fail "$n press q in the explorer: $(cat "$work/quit.out")"
    run plain 100 "$n press q"
    grep -Eq "^$frames frames? in " "$work/plain.out" || fail "$n press q in the plain demo: $(cat "$work/plain.out")"
done
# A screenshot asked for with the quit is of the frame shown.
mkdir "$work/last"
printf '3 press p\n3 press q\n' >"$work/last.txt"
(cd "$work/last" && "$exe" "${base[@]}" --explore --frames 100 --screenshot "$work/last.png" \
    --input "$work/last.txt") >"$work/last.out" 2>"$work/last.err" \
    || fail "p with q: $(cat "$work/last.err")"
grep -Eq '^3 frames in ' "$work/last.out" || fail "p with q: $(cat "$work/last.out")"
[[ $(compare -metric AE "$work/last/kestonia-0001.png" "$work/last.png" null: 2>&1 || true) == 0 ]] \
    || fail "the screenshot of p with q is not the frame shown last"
run plain 100 "2 down x"
grep -Eq '^2 frames in ' "$work/plain.out" || fail "a key did not end the plain demo: $(cat "$work/plain.out")"

# Bad scripts: one line naming the option, the file and the line, exit code
# 2, and nothing run.
mkdir "$work/a-folder"
mkfifo "$work/a-pipe"
while IFS='|' read -r script expected; do
    printf '%b' "$script" >"$work/bad.txt"
    status=0
    "$exe" --headless --input "$work/bad.txt" >"$work/out" 2>"$work/err" </dev/null || status=$?
    [[ $status -eq 2 ]] || fail "script '$script' gave exit code $status, not 2"
    [[ $(wc -l <"$work/err") -eq 1 ]] || fail "script '$script': $(cat "$work/err")"
    grep -qF -- "--input: '$work/bad.txt' $expected" "$work/err" \
        || fail "script '$script' gave: $(cat "$work/err")"
    [[ ! -s $work/out ]] || fail "script '$script' ran"
done <<'LIST'
0 jump w|line 1: expected down, up, press or drag
0 down w\n# fine\nfive down w|line 3: expected a frame number
0 press capslock|line 1: unknown key 'capslock'
0 drag 3|line 1: expected two whole numbers of pixels after 'drag'
LIST
for path in "$work/missing.txt" "$work/a-folder" "$work/a-pipe"; do
    status=0
    timeout 10 "$exe" --headless --input "$path" >"$work/out" 2>"$work/err" || status=$?
    [[ $status -eq 2 ]] || fail "--input $path gave exit code $status, not 2"
    [[ $(wc -l <"$work/err") -eq 1 ]] && grep -q -- "--input" "$work/err" \
        || fail "--input $path: $(cat "$work/err")"
done
status=0
"$exe" --headless --view pictures >/dev/null 2>"$work/err" || status=$?
[[ $status -eq 2 ]] && grep -q -- "--view" "$work/err" || fail "a bad --view: $(cat "$work/err")"
echo "explorer e2e passed"
