#!/usr/bin/env bash
# The real window under a private Xvfb server: it appears with its title and
# size, shows moving frames, and a key press ends the program with 0 in time.
# Recording in a window ends with the key too, in a complete video.
# Usage: window_e2e.sh KESTONIA_BINARY [DATA_DIR [VIDEO_PROBE]]
set -euo pipefail

exe=$1
data=${2:-}
probe=${3:-}
work=$(mktemp -d)
xvfb_pid=
app_pid=
wm_pid=

cleanup() {
    if [[ -n $app_pid ]] && kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    if [[ -n $wm_pid ]]; then
        kill "$wm_pid" 2>/dev/null || true
        wait "$wm_pid" 2>/dev/null || true
    fi
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for log in xvfb.log app.out app.err; do
        [[ -s $work/$log ]] && { echo "--- $log" >&2; cat "$work/$log" >&2; }
    done
    exit 1
}

for tool in Xvfb xdotool import convert compare; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (make test installs it)"
done

# -displayfd makes the server pick a free display number and write it to fd 3
# once it accepts clients, so parallel runs never collide.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start"
    sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb did not report a display"
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

args=()
[[ -n $data && -d $data ]] && args=(--data "$data")

# Starts the program with the given options and sets wid to its window.
start_app() {
    "$exe" "${args[@]}" "$@" >"$work/app.out" 2>"$work/app.err" &
    app_pid=$!
    wid=$(timeout 20 xdotool search --sync --name '^Kestonia I$' | head -n1) || true
    [[ -n $wid ]] || fail "no window named 'Kestonia I' appeared"
}

# Presses a key in the window; the program must end with 0 soon after.
end_app_with_key() {
    xdotool windowfocus --sync "$wid"
    xdotool key space
    for _ in $(seq 50); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "the program was still running 5 s after the key press"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=
    [[ $status -eq 0 ]] || fail "exit code $status after the key press"
}

start_app
geometry=$(xdotool getwindowgeometry "$wid")
[[ $geometry == *"Geometry: 640x480"* ]] || fail "unexpected window geometry: $geometry"

# Two screenshots of the whole screen a moment apart: the window must show a
# picture (not black) and it must move.
sleep 0.5
import -window root "$work/first.png"
sleep 0.4
import -window root "$work/second.png"
mean=$(convert "$work/first.png" -format '%[fx:mean]' info:)
awk -v m="$mean" 'BEGIN { exit !(m > 0.05) }' || fail "the screen is dark (mean $mean)"
changed=$(compare -metric AE "$work/first.png" "$work/second.png" null: 2>&1 || true)
awk -v c="$changed" 'BEGIN { exit !(c + 0 > 1000) }' || fail "the frames do not move ($changed pixels changed)"
# Modifier keys alone (on the way to Alt+Tab, say) do not end the demo.
xdotool windowfocus --sync "$wid"
for key in Shift_L Shift_R Control_L Control_R Alt_L Alt_R Super_L Super_R ISO_Level3_Shift; do
    xdotool key "$key"
done
sleep 0.5
kill -0 "$app_pid" 2>/dev/null || fail "a modifier key alone ended the demo"
end_app_with_key

# A still picture: what the window shows must be, pixel for pixel, the frame
# the program writes as its screenshot, so that a swapped channel, a wrong
# pitch or an offset on the way to the screen fails here. (Without the
# overlays: the frame rate shown in a window is measured, and moves.)
start_app --time-step 0 --start-time 52 --overlay none --screenshot "$work/shot.png"
sleep 0.5
import -window "$wid" "$work/window.png"
end_app_with_key
[[ -s $work/shot.png ]] || fail "no screenshot was written"
differing=$(compare -metric AE "$work/window.png" "$work/shot.png" null: 2>&1 || true)
[[ $differing == 0 ]] || fail "the window does not show the rendered frame ($differing pixels differ)"
# The explorer: a key held in the window flies the camera, and escape ends
# the program with 0 and its summary line, where the camera ended. On the
# fixed clock a run without keys ends where it started, whenever it ends.
explore_until_escape() {
    start_app --explore --stats --time-step "${step:-0.02}" --size 160x120
    xdotool windowfocus --sync "$wid"
    if [[ $1 == fly ]]; then
        xdotool keydown w
        sleep 0.5
        xdotool keyup w
        xdotool keydown shift keydown d
        sleep 0.3
        xdotool keyup d keyup shift
    fi
    sleep 0.2
    xdotool key Escape
    for _ in $(seq 50); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "the explorer was still running 5 s after escape"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=
    [[ $status -eq 0 ]] || fail "exit code $status after escape in the explorer"
    grep -Eo 'camera at [-0-9. ]+' "$work/app.out" | cut -d' ' -f3- \
        || fail "the explorer's summary has no camera: $(cat "$work/app.out")"
}
read -r x0 y0 z0 <<<"$(explore_until_escape stay)"
read -r x1 y1 z1 <<<"$(explore_until_escape fly)"
[[ -n $z0 && -n $z1 ]] || fail "an explorer run did not end as it should"
echo "explorer in the window: camera from $x0 $y0 $z0 to $x1 $y1 $z1"
awk -v a="$x0" -v b="$y0" -v c="$z0" -v d="$x1" -v e="$y1" -v f="$z1" \
    'BEGIN { exit !(sqrt((d-a)^2 + (e-b)^2 + (f-c)^2) > 1) }' \
    || fail "keys in the window did not move the camera ($x0 $y0 $z0 to $x1 $y1 $z1)"

# On a still clock the scene stands still but the keys still fly the camera
# (by the wall clock).
read -r x2 y2 z2 <<<"$(step=0 explore_until_escape fly)"
awk -v a="$x0" -v b="$y0" -v c="$z0" -v d="$x2" -v e="$y2" -v f="$z2" \
    'BEGIN { exit !(sqrt((d-a)^2 + (e-b)^2 + (f-c)^2) > 1) }' \
    || fail "keys on a still clock did not move the camera ($x0 $y0 $z0 to $x2 $y2 $z2)"

# --stats in a window prints its summary when a key ends the run.
start_app --stats --size 160x120
sleep 0.3
end_app_with_key
grep -Eq '^[0-9]+ frames? in .*\[rate shown [0-9.]+ Hz\]$' "$work/app.out" \
    || fail "--stats ended by a key printed: $(cat "$work/app.out")"

# The plain demo drawing frames two at a time and spacing them on the way
# to the window: every frame reaches it, and the spread of the intervals
# between them is reported in order. (How even they are is measured in the
# performance notes, not asserted on a shared machine.)
"$exe" "${args[@]}" --frames 120 --threads 2 --stats --size 160x120 >"$work/app.out" 2>"$work/app.err" \
    || fail "the spaced window run failed"
read -r p5 p50 p95 < <(sed -En 's/.*\[present interval p5 ([0-9.]+) ms, p50 ([0-9.]+), p95 ([0-9.]+)\].*/\1 \2 \3/p' "$work/app.out")
[[ -n ${p95:-} ]] && grep -Eq '^120 frames in .*\[finish interval p5 [0-9.]+ ms' "$work/app.out" \
    || fail "no present intervals for the window's 120 frames: $(cat "$work/app.out")"
awk -v a="$p5" -v b="$p50" -v c="$p95" 'BEGIN { exit !(a > 0 && a <= b && b <= c) }' \
    || fail "present intervals out of order: $p5 $p50 $p95"

# A recording in the window: the key ends it, and the video is complete, at
# the window's size and the fixed clock's rate, under its own name only.
if [[ -n $probe ]]; then
    mkdir "$work/video"
    start_app --time-step 0.04 --record "$work/video/window.mp4"
    sleep 0.5
    end_app_with_key
    [[ $(ls "$work/video") == window.mp4 ]] || fail "the recording left: $(ls -a "$work/video")"
    read -r got <<<"$("$probe" "$work/video/window.mp4")"
    [[ $got =~ ^frames=([0-9]+)\ width=640\ height=480\ rate=25/1\ codec=h264$ ]] \
        || fail "the window's video: $got"
    (( BASH_REMATCH[1] >= 2 )) || fail "the window's video has only $got"
fi
# Pacing: --max-fps caps what is presented, and the fixed clock plays at the
# animation's own speed in a window (a lower bound on the time, which a busy
# machine cannot break; the cap is an upper bound on the rate).
summary_fps() { grep -Eo '[0-9.]+ fps' "$work/app.out" | head -n1 | cut -d' ' -f1; }
summary_seconds() { grep -Eo 'in [0-9.]+ s' "$work/app.out" | head -n1 | cut -d' ' -f2; }
"$exe" "${args[@]}" --max-fps 60 --frames 90 --size 160x120 >"$work/app.out" 2>"$work/app.err" \
    || fail "--max-fps 60: exit code $?"
awk -v f="$(summary_fps)" 'BEGIN { exit !(f > 0 && f <= 63) }' || fail "--max-fps 60 ran at $(cat "$work/app.out")"
"$exe" "${args[@]}" --time-step 0.02 --frames 40 --size 160x120 >"$work/app.out" 2>"$work/app.err" \
    || fail "--time-step 0.02 in a window: exit code $?"
awk -v t="$(summary_seconds)" 'BEGIN { exit !(t >= 0.76) }' \
    || fail "40 steps of 0.02 s played faster than the animation: $(cat "$work/app.out")"

# Processor time of the program in clock ticks (user and system).
ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
hz=$(getconf CLK_TCK)
# A paused explorer with nothing held draws nothing new: under 5 % of one
# core over two seconds (it used every core before). It first refines its
# still picture for sixteen frames, which a sanitizer build takes seconds
# over: the two seconds start once a half second has passed almost idle.
start_app --explore --size 160x120
xdotool windowfocus --sync "$wid"
xdotool key space h h
for _ in $(seq 60); do
    before=$(ticks)
    sleep 0.5
    (( ($(ticks) - before) * 100 < hz * 5 )) && break
done
before=$(ticks)
sleep 2
after=$(ticks)
(( (after - before) * 100 < 2 * hz * 5 )) \
    || fail "a paused explorer used $((after - before)) ticks of $hz a second in 2 s"
# And it still answers: a key held flies again, escape ends it.
xdotool key Escape
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the idle explorer did not end on escape"
wait "$app_pid" || fail "the idle explorer ended with $?"
app_pid=

# A minimised window renders nothing (a window manager does the minimising).
if command -v openbox >/dev/null && command -v xwininfo >/dev/null; then
    openbox >/dev/null 2>&1 &
    wm_pid=$!
    sleep 0.5
    start_app --size 160x120
    sleep 0.3
    xdotool windowminimize --sync "$wid"
    sleep 0.3
    before=$(ticks)
    sleep 2
    after=$(ticks)
    (( (after - before) * 100 < 2 * hz * 5 )) \
        || fail "a minimised window used $((after - before)) ticks of $hz a second in 2 s"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=

    # Resized, the window shows the picture scaled to fit: at twice the size
    # each pixel becomes a square of four, exactly.
    start_app --size 160x120 --time-step 0 --start-time 52 --overlay none --screenshot "$work/small.png"
    xdotool windowsize --sync "$wid" 320 240
    sleep 0.5
    import -window "$wid" "$work/resized.png"
    end_app_with_key
    convert "$work/small.png" -filter point -resize 200% "$work/doubled.png"
    differing=$(compare -metric AE "$work/resized.png" "$work/doubled.png" null: 2>&1 || true)
    [[ $differing == 0 ]] || fail "the resized window does not show the picture doubled ($differing pixels differ)"

    # A window as large as the screen, frame and all, does not fit: it is
    # made smaller, inside the screen, and says so in one line.
    start_app --size 800x600
    for _ in $(seq 100); do
        grep -q 'larger than the screen' "$work/app.err" && break
        sleep 0.1
    done
    sleep 0.3
    # (xwininfo: xdotool counts a reparenting frame's offset twice.)
    x=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ { print $NF }')
    y=$(xwininfo -id "$wid" | awk '/Absolute upper-left Y/ { print $NF }')
    w=$(xwininfo -id "$wid" | awk '/^ *Width:/ { print $NF }')
    h=$(xwininfo -id "$wid" | awk '/^ *Height:/ { print $NF }')
    end_app_with_key
    [[ $(grep -c 'larger than the screen: shown scaled to' "$work/app.err") -eq 1 ]] \
        || fail "a window larger than the screen said: $(cat "$work/app.err")"
    (( x >= 0 && y >= 0 && x + w <= 800 && y + h <= 600 && w < 800 )) \
        || fail "the window is not within the screen: $w x $h at $x, $y"

    # F11 in the explorer fills the screen, and again gives the window back.
    start_app --explore --size 160x120
    xdotool windowfocus --sync "$wid"
    xdotool key F11
    sleep 0.7
    [[ $(xdotool getwindowgeometry "$wid") == *"Geometry: 800x600"* ]] \
        || fail "F11 did not fill the screen: $(xdotool getwindowgeometry "$wid")"
    xdotool key F11
    sleep 0.7
    [[ $(xdotool getwindowgeometry "$wid") == *"Geometry: 160x120"* ]] \
        || fail "F11 again did not give the window back: $(xdotool getwindowgeometry "$wid")"
    xdotool key Escape
    for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    wait "$app_pid" || fail "the explorer ended with $? after F11"
    app_pid=
else
    echo "skipped: minimising, resizing, fitting and the full screen (openbox or xwininfo is not installed)"
fi
echo "window e2e passed"
