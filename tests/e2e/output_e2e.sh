#!/usr/bin/env bash
# The program's output files as a careless or hostile user meets them: two
# outputs through a link, signals at start-up, a run that died, the display
# going away, a FIFO or a device as the screenshot, a full disk, an input
# file that never ends; and the clock days away.
# Usage: output_e2e.sh KESTONIA_BINARY [DATA_DIR [VIDEO_PROBE]]
set -euo pipefail

exe=$1
data=()
[[ -n ${2:-} ]] && data=(--data "$2")
probe=${3:-}
work=$(mktemp -d)
mounted=
xvfb_pid=

# A signal that reaches a background job between its fork and its exec runs
# the inherited EXIT trap there too: only the script itself cleans up.
script_pid=$BASHPID
cleanup() {
    [[ $BASHPID == "$script_pid" ]] || return 0
    [[ -n $xvfb_pid ]] && { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
    [[ -n $mounted ]] && umount "$mounted" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# No temporary file of ours left in the folder.
no_leftovers() {
    local left
    left=$(find "$1" -name '.*.part' | head -n3)
    [[ -z $left ]] || fail "$2: left behind $left"
}

# A screenshot through a link to the video, which does not exist yet: both
# name one file, so the run is refused before anything is written.
mkdir "$work/link"
ln -s clip.mp4 "$work/link/shot.png"
status=0
"$exe" --headless --frames 3 --size 32x24 "${data[@]}" --record "$work/link/clip.mp4" \
    --screenshot "$work/link/shot.png" >/dev/null 2>"$work/err" || status=$?
[[ $status -eq 2 ]] || fail "a screenshot linked to the video gave exit code $status"
grep -q "the same file" "$work/err" || fail "linked outputs: $(cat "$work/err")"
[[ ! -e $work/link/clip.mp4 ]] || fail "linked outputs: the video was written"

# Signals at start-up, a few dozen runs: whatever moment each one arrives,
# no temporary file is left, and a video that is there is complete.
mkdir "$work/signals"
program=$(readlink -f "$exe")
set -m  # background jobs that receive SIGINT, as in a terminal
runs=0
for signal in INT TERM HUP QUIT; do
    for delay in 0 0.01 0.02 0.04 0.06 0.08 0.1 0.15; do
        rm -f "$work/signals/clip.mp4"
        "$exe" --headless --frames 100000 --size 64x48 --time-step 0.04 "${data[@]}" \
            --record "$work/signals/clip.mp4" >/dev/null 2>"$work/err" &
        pid=$!
        # From the program's own start: a signal that reaches the job before
        # its exec is the shell's to handle, and may never reach the program.
        for _ in $(seq 5000); do
            [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == "$program" ]] && break
            sleep 0.001
        done
        sleep "$delay"
        kill -s "$signal" "$pid" 2>/dev/null || true
        status=0
        wait "$pid" 2>/dev/null || status=$?
        no_leftovers "$work/signals" "SIG$signal after $delay s"
        # Caught: a complete video and 0. Before the handler: the signal's
        # own end, with no file made yet.
        if [[ $status -eq 0 ]]; then
            [[ -s $work/signals/clip.mp4 ]] || fail "SIG$signal after $delay s: exit 0 without a video"
            if [[ -n $probe ]]; then
                "$probe" "$work/signals/clip.mp4" >/dev/null || fail "SIG$signal: the video does not play"
            fi
        elif [[ $status -lt 128 ]]; then
            fail "SIG$signal after $delay s: exit code $status: $(cat "$work/err")"
        fi
        runs=$((runs + 1))
    done
done
set +m
[[ $runs -eq 32 ]] || fail "only $runs signal runs"

# A run that died (SIGKILL can be caught by nothing) leaves its temporary;
# the next run that writes that name removes it, and keeps a live run's.
mkdir "$work/stale"
"$exe" --headless --frames 100000 --size 64x48 "${data[@]}" --record "$work/stale/clip.webm" \
    >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do
    [[ -n $(find "$work/stale" -name '.*.part') ]] && break
    sleep 0.05
done
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
[[ -n $(find "$work/stale" -name ".clip.webm.$pid-*.part") ]] || fail "the killed run left nothing to clean"
touch "$work/stale/.clip.webm.1-0.part"  # init's, which lives
"$exe" --headless --frames 2 --size 32x24 "${data[@]}" --record "$work/stale/clip.webm" >/dev/null 2>&1 \
    || fail "the run after a killed one failed"
[[ -z $(find "$work/stale" -name ".clip.webm.$pid-*.part") ]] || fail "the dead run's temporary is still there"
[[ -e $work/stale/.clip.webm.1-0.part ]] || fail "a live process's temporary was removed"

# Outputs that are no regular file are refused before anything opens, at once.
mkfifo "$work/fifo.png"
# A device of the test's own where it may make one: a program that wrongly
# removed a failed output would otherwise take the machine's /dev/full.
device=/dev/full
if mknod "$work/full" c 1 7 2>/dev/null; then device=$work/full; fi
while IFS='|' read -r what args; do
    status=0
    # shellcheck disable=SC2086
    timeout 20 "$exe" --headless --frames 1 --size 16x12 $args >/dev/null 2>"$work/err" || status=$?
    [[ $status -eq 2 ]] || fail "$what: exit code $status: $(cat "$work/err")"
    [[ $(wc -l <"$work/err") -eq 1 ]] || fail "$what: not one line: $(cat "$work/err")"
done <<LIST
a FIFO as the screenshot|--screenshot $work/fifo.png
a device as the screenshot|--screenshot $device
a folder as the screenshot|--screenshot $work
a video under /proc|--record /proc/x.mp4
a script from /proc/kmsg|--input /proc/kmsg
a script from a FIFO|--input $work/fifo.png
LIST
[[ -c $device ]] || fail "the device $device is gone"

# A full disk: the older screenshot stays as it was, and nothing else is left.
mkdir "$work/small"
if mount -t tmpfs -o size=256k tmpfs "$work/small" 2>/dev/null; then
    mounted=$work/small
    echo "older picture" >"$work/small/old.png"
    status=0
    "$exe" --headless --frames 1 --size 1024x768 --trace-all "${data[@]}" \
        --screenshot "$work/small/old.png" >/dev/null 2>"$work/err" || status=$?
    [[ $status -eq 1 ]] || fail "a full disk gave exit code $status"
    grep -q "No space left on device" "$work/err" || fail "full disk: $(cat "$work/err")"
    [[ $(cat "$work/small/old.png") == "older picture" ]] || fail "full disk: the older screenshot was lost"
    no_leftovers "$work/small" "a full disk"
    umount "$work/small"
    mounted=
else
    echo "skipped: a full disk (mounting a tmpfs is not allowed here)"
fi

# The display going away during a windowed recording: our own line, and the
# video completed with the frames so far.
if command -v Xvfb >/dev/null; then
    mkdir "$work/lost"
    Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -s $work/display ]] && break
        sleep 0.1
    done
    DISPLAY=":$(head -n1 "$work/display")" "$exe" --size 64x48 "${data[@]}" \
        --record "$work/lost/clip.mp4" >/dev/null 2>"$work/err" &
    pid=$!
    for _ in $(seq 200); do
        [[ -n $(find "$work/lost" -name '.*.part' -size +1k) ]] && break
        sleep 0.05
    done
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
    status=0
    timeout 30 tail --pid="$pid" -f /dev/null || fail "the program did not end without its display"
    wait "$pid" 2>/dev/null || status=$?
    [[ $status -ne 0 ]] || fail "a lost display gave exit code 0"
    grep -q "^kestonia: .*completing the video" "$work/err" || fail "lost display: $(cat "$work/err")"
    no_leftovers "$work/lost" "a lost display"
    if [[ -n $probe ]]; then
        "$probe" "$work/lost/clip.mp4" >/dev/null || fail "lost display: the video does not play"
    fi
else
    echo "skipped: a lost display (Xvfb is not installed)"
fi

# Days away on the clock, consecutive frames at 60 a second still differ.
for start in 1e6 1e8 1e9; do
    for frames in 1 2; do
        "$exe" --headless --frames "$frames" --size 64x48 --time-step 0.0166667 --start-time "$start" \
            "${data[@]}" --screenshot "$work/far-$frames.png" >/dev/null 2>&1 \
            || fail "--start-time $start did not run"
    done
    ! cmp -s "$work/far-1.png" "$work/far-2.png" || fail "--start-time $start: the animation stands still"
done

echo "output files: all checks passed"
