#!/usr/bin/env bash
# --record as a user meets it: videos read back like a player would (frame
# count, size, frame rate, and the first frame against the screenshot of the
# same frame), the progress line on a terminal, and the errors: a bad name or
# folder before anything opens, a full disk during the run, never a broken
# file under the video's name.
# Usage: record_e2e.sh KESTONIA_BINARY VIDEO_PROBE DATA_DIR
set -euo pipefail

exe=$1
probe=$2
data=(--data "$3")
work=$(mktemp -d)
full=$work/full
cleanup() {
    mountpoint -q "$full" 2>/dev/null && umount "$full"
    mountpoint -q "$work/readonly" 2>/dev/null && umount "$work/readonly"
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Nothing but the named files in the folder: no temporary file left over.
only_files() {
    local folder=$1
    shift
    local listed
    listed=$(cd "$folder" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | paste -sd' ')
    [[ $listed == "$*" ]] || fail "expected '$*' in $folder, found '$listed'"
}

# Each container at its clock's rate; the first frame within 40 dB of the
# screenshot of that frame. 320 x 240 and an odd size.
mkdir "$work/videos"
while read -r name size step rate codec; do
    "$exe" --headless --frames 30 --size "$size" --time-step "$step" "${data[@]}" \
        --record "$work/videos/$name" >"$work/out" 2>"$work/err" || fail "$name: $(cat "$work/err")"
    [[ ! -s $work/err ]] || fail "$name: recording printed to stderr: $(cat "$work/err")"
    grep -Eq '^30 frames in ' "$work/out" || fail "$name: no summary line: $(cat "$work/out")"
    "$exe" --headless --frames 1 --size "$size" --time-step "$step" "${data[@]}" \
        --screenshot "$work/frame0.png" >/dev/null 2>&1 || fail "$name: screenshot of frame 0"
    read -r got <<<"$("$probe" "$work/videos/$name" "$work/frame0.png")"
    width=${size%x*}
    height=${size#*x}
    expected="frames=30 width=$width height=$height rate=$rate codec=$codec psnr="
    [[ $got == "$expected"* ]] || fail "$name: expected '$expected...', got '$got'"
    psnr=${got##*psnr=}
    awk -v p="$psnr" 'BEGIN { exit !(p >= 40) }' || fail "$name: frame 0 at $psnr dB, below 40"
    echo "$name: $got"
done <<LIST
clip.mp4 320x240 0.04 25/1 h264
clip.webm 320x240 0.02 50/1 vp9
odd.MP4 161x121 0.03 100/3 h264
LIST
only_files "$work/videos" clip.mp4 clip.webm odd.MP4

# A browser plays both (Chromium, headless, when it is installed): the first
# frame decodes at the video's size.
if command -v chromium >/dev/null; then
    cat >"$work/videos/page.html" <<'PAGE'
<html><body><div id="out">pending</div><script>
const results = {};
let left = 2;
for (const name of ['clip.mp4', 'clip.webm']) {
  const video = document.createElement('video');
  video.muted = true;
  const settle = (text) => {
    results[name] = text;
    if (--left == 0) {
      document.getElementById('out').textContent = results['clip.mp4'] + ', ' + results['clip.webm'];
    }
  };
  video.onloadeddata = () => settle('decoded ' + video.videoWidth + 'x' + video.videoHeight);
  video.onerror = () => settle('error ' + (video.error && video.error.code));
  video.src = name;
}
</script></body></html>
PAGE
    played=$(timeout 60 chromium --headless=new --no-sandbox --disable-gpu --user-data-dir="$work/chromium" \
        --allow-file-access-from-files --virtual-time-budget=5000 --dump-dom "file://$work/videos/page.html" \
        2>/dev/null | grep -o '<div id="out">[^<]*' || true)
    [[ $played == '<div id="out">decoded 320x240, decoded 320x240' ]] \
        || fail "the browser did not play both videos: $played"
    rm -r "$work/videos/page.html" "$work/chromium"
else
    echo "skipped: playing in a browser (chromium is not installed)"
fi

# On the wall clock the video keeps real time, at 30 frames a second: a run
# held to 20 frames a second for 30 frames lasts about 1.5 s, and so does its
# video (within 10 %), whatever the render's own speed.
for name in wall.webm wall.mp4; do
    "$exe" --headless --frames 30 --max-fps 20 --size 64x48 --record "$work/videos/$name" \
        >"$work/out" 2>&1 || fail "a recording on the wall clock failed: $(cat "$work/out")"
    run=$(grep -Eo 'in [0-9.]+ s' "$work/out" | cut -d' ' -f2)
    read -r got <<<"$("$probe" "$work/videos/$name" --end)"
    [[ $got == "frames="*" width=64 height=48 "*" end="* ]] || fail "wall clock: $got"
    video=${got##*end=}
    awk -v v="$video" -v r="$run" 'BEGIN { exit !(v > 0.9 * r && v < 1.1 * r) }' \
        || fail "$name: a run of $run s made a video of $video s ($got)"
done

# An interrupted headless recording (SIGTERM; Ctrl-C's SIGINT is handled the
# same way but ignored in a script's background job) ends as a key would: exit
# code 0 and a complete video of the frames so far, counted in the summary.
mkdir "$work/stopped"
"$exe" --headless --frames 1000000 --size 96x72 --time-step 0.04 \
    --record "$work/stopped/clip.webm" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do
    [[ -n $(ls -A "$work/stopped") ]] && break
    sleep 0.1
done
sleep 0.5
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[[ $status -eq 0 ]] || fail "an interrupted recording gave exit code $status: $(cat "$work/err")"
frames=$(grep -Eo '^[0-9]+ frames? in ' "$work/out" | grep -Eo '^[0-9]+') || fail "interrupted: no summary"
only_files "$work/stopped" clip.webm
read -r got <<<"$("$probe" "$work/stopped/clip.webm")"
[[ $got == "frames=$frames width=96 height=72 rate=25/1 codec=vp9" ]] \
    || fail "the interrupted recording of $frames frames: $got"

# Bad names and folders: one line naming --record, exit code 2, nothing written.
mkdir "$work/bad"
echo "an old video" >"$work/bad/keep.mp4"
while IFS='|' read -r option args; do
    status=0
    # shellcheck disable=SC2086
    "$exe" --headless --frames 2 $args >"$work/out" 2>"$work/err" </dev/null || status=$?
    [[ $status -eq 2 ]] || fail "'$args' gave exit code $status, not 2"
    [[ $(wc -l <"$work/err") -eq 1 ]] || fail "'$args' did not give exactly one line: $(cat "$work/err")"
    grep -q -- "$option" "$work/err" || fail "'$args' did not name $option: $(cat "$work/err")"
    [[ ! -s $work/out ]] || fail "'$args' printed to stdout"
done <<LIST
--record|--record $work/bad/clip.avi
--record|--record $work/bad/clip
--record|--record $work/bad/missing/clip.mp4
--record|--record $work/bad
--record|--time-step 100 --record $work/bad/clip.webm
--record|--time-step 0.0001 --record $work/bad/clip.mp4
LIST
only_files "$work/bad" keep.mp4

# A folder that cannot be written (read-only, which holds for root too),
# when this machine lets the test mount one.
mkdir "$work/readonly"
if mount -t tmpfs -o ro,size=64k tmpfs "$work/readonly" 2>/dev/null; then
    status=0
    "$exe" --headless --frames 2 --record "$work/readonly/clip.mp4" >"$work/out" 2>"$work/err" || status=$?
    [[ $status -eq 2 && $(wc -l <"$work/err") -eq 1 ]] || fail "read-only folder: exit $status: $(cat "$work/err")"
    grep -q 'cannot be written' "$work/err" || fail "read-only folder: $(cat "$work/err")"
    umount "$work/readonly"
else
    echo "skipped: the read-only folder (this machine does not let the test mount a file system)"
fi

# A disk that fills up during the run: one line, exit code 1, the run ends,
# and neither the video nor its temporary file is left; an older file of the
# same name is kept as it was.
mkdir "$full"
if mount -t tmpfs -o size=256k tmpfs "$full" 2>/dev/null; then
    echo "an old video" >"$full/keep.mp4"
    status=0
    "$exe" --headless --frames 200 --size 320x240 --time-step 0.04 "${data[@]}" \
        --record "$full/keep.mp4" >"$work/out" 2>"$work/err" || status=$?
    [[ $status -eq 1 ]] || fail "full disk gave exit code $status, not 1: $(cat "$work/err")"
    [[ $(wc -l <"$work/err") -eq 1 ]] || fail "full disk did not give one line: $(cat "$work/err")"
    grep -q "cannot write video '$full/keep.mp4': No space left on device" "$work/err" \
        || fail "full disk: $(cat "$work/err")"
    frames=$(grep -Eo '^[0-9]+ frames? in ' "$work/out" | grep -Eo '^[0-9]+') || fail "full disk: no summary"
    [[ $frames -lt 200 ]] || fail "full disk: the run went on to the end"
    only_files "$full" keep.mp4
    [[ $(cat "$full/keep.mp4") == "an old video" ]] || fail "full disk: the older file was changed"
    umount "$full"
else
    echo "skipped: the full disk (this machine does not let the test mount a file system)"
fi

# A long headless recording on a terminal shows how far it has come; once
# it has, the run is ended (SIGTERM) so that the test takes no longer on a
# fast machine than on a slow one. The line is wiped at the end, so the
# summary starts on a clean line.
if command -v script >/dev/null; then
    command=$(printf '%q ' "$exe" --headless --frames 1000000 --size 96x72 --time-step 0.04 \
        --threads 1 --record "$work/videos/long.webm")
    script -qec "echo \$\$ >'$work/pid'; exec $command" /dev/null >"$work/terminal" 2>&1 &
    script_pid=$!
    for _ in $(seq 600); do
        grep -q 'recording: frame' "$work/terminal" 2>/dev/null && break
        kill -0 "$script_pid" 2>/dev/null || break
        sleep 0.1
    done
    [[ -s $work/pid ]] && kill -TERM "$(cat "$work/pid")" 2>/dev/null
    wait "$script_pid" || fail "the recording on a terminal failed: $(tr '\r' '\n' <"$work/terminal" | tail -3)"
    grep -Eq 'recording: frame [0-9]+ of 1000000, [0-9:]+( s)? elapsed, about [0-9:]+( s)? left' "$work/terminal" \
        || fail "no progress line on a terminal: $(tr '\r' '\n' <"$work/terminal" | tail -3)"
    tr '\r' '\n' <"$work/terminal" | grep -Eq $'^(\e\\[K)?[0-9]+ frames? in ' \
        || fail "the summary does not start on a clean line: $(tr '\r' '\n' <"$work/terminal" | tail -3)"
else
    echo "skipped: the progress line (script from util-linux is missing)"
fi
# Not on a terminal: the stderr of the recordings above stayed empty.

echo "record e2e passed"
