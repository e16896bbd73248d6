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

cleanup() {
    if [[ -n $app_pid ]] && kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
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
# pitch or an offset on the way to the screen fails here.
start_app --time-step 0 --start-time 52 --screenshot "$work/shot.png"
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
    start_app --explore --stats --time-step 0.02 --size 160x120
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
echo "window e2e passed"
