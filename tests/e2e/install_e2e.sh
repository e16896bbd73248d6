#!/usr/bin/env bash
# The installed program as a user meets it: cmake --install puts every file in
# its place, and without --data each image is found from anywhere, first in
# the working directory, then in the program's own data folder (installed or
# in the build tree); --data still means that folder alone.
# Usage: install_e2e.sh KESTONIA_BINARY BUILD_DIR
set -euo pipefail

exe=$(realpath "$1")
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

images=(terminal2_10x18 Kestonia texbric3 bumbric2 texwood texgreen texmarble bumwater)
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install: $(cat "$work/install.log")"
for file in bin/kestonia share/man/man1/kestonia.1.gz share/doc/kestonia/README.md share/doc/kestonia/copyright \
    share/doc/kestonia/FONTS-LICENCE share/applications/kestonia.desktop \
    share/doc/kestonia/pts/test-definition.xml share/doc/kestonia/pts/results-definition.xml \
    share/doc/kestonia/pts/install.sh share/icons/hicolor/256x256/apps/kestonia.png \
    share/icons/hicolor/scalable/apps/kestonia.svg "${images[@]/#/share/kestonia/}"; do
    [[ $file == share/kestonia/* ]] && file=$file.tga
    [[ -s $prefix/$file ]] || fail "$file was not installed"
done
[[ -x $prefix/bin/kestonia ]] || fail "the installed program cannot be run"
man -l "$prefix/share/man/man1/kestonia.1.gz" >"$work/man.txt" 2>/dev/null || fail "man -l cannot render the page"
for text in '--record' 'share/kestonia' 'EXAMPLES'; do
    grep -q -- "$text" "$work/man.txt" || fail "the manual page does not mention $text"
done
grep -qx 'Exec=kestonia' "$prefix/share/applications/kestonia.desktop" || fail "desktop entry: no Exec"
grep -qx 'Icon=kestonia' "$prefix/share/applications/kestonia.desktop" || fail "desktop entry: no Icon"
[[ $(identify -format '%m %wx%h' "$prefix/share/icons/hicolor/256x256/apps/kestonia.png") == "PNG 256x256" ]] \
    || fail "the icon is not a 256x256 PNG"
# Into a file: grep -q would stop reading early, and the program's pipe break.
"$prefix/bin/kestonia" --help >"$work/help.txt"
grep -q 'share/kestonia' "$work/help.txt" || fail "--help does not say where the images are looked for"

# Runs the program in `folder` and keeps its notes.
run_in() {
    local folder=$1
    shift
    (cd "$folder" && "$@" --headless --frames 2 >"$work/out" 2>"$work/err") \
        || fail "'$*' in $folder failed: $(cat "$work/err")"
    grep -Eq '^2 frames in ' "$work/out" || fail "'$*': no summary line: $(cat "$work/out")"
}

# From an empty folder, installed and in the build tree: every image found.
mkdir "$work/empty"
run_in "$work/empty" "$prefix/bin/kestonia"
[[ ! -s $work/err ]] || fail "the installed program missed images: $(cat "$work/err")"
run_in "$work/empty" "$exe"
[[ ! -s $work/err ]] || fail "the program in its build tree missed images: $(cat "$work/err")"

# The working directory comes first: its broken logo gets its note, and the
# other images still come from the installed folder.
mkdir "$work/own"
: >"$work/own/Kestonia.tga"
run_in "$work/own" "$prefix/bin/kestonia"
[[ $(wc -l <"$work/err") -eq 1 ]] || fail "expected one note for the working directory's logo: $(cat "$work/err")"
grep -q '^kestonia: Kestonia.tga: ' "$work/err" || fail "the note does not name Kestonia.tga: $(cat "$work/err")"

# --data means that folder alone, even with the installed images there.
run_in "$work/own" "$prefix/bin/kestonia" --data "$work/empty"
[[ $(wc -l <"$work/err") -eq 8 ]] || fail "--data: expected a note for each of 8 images: $(cat "$work/err")"
grep -q "^kestonia: $work/empty/texwood.tga: " "$work/err" || fail "--data: $(cat "$work/err")"

# A program with no data folder beside it: each image found nowhere keeps
# its one note and fallback.
mkdir "$work/lone"
cp "$exe" "$work/lone/kestonia"
run_in "$work/empty" "$work/lone/kestonia"
[[ $(wc -l <"$work/err") -eq 8 ]] || fail "a lone program: expected 8 notes: $(cat "$work/err")"
for image in "${images[@]}"; do
    grep -q "^kestonia: $image.tga: .*; " "$work/err" || fail "a lone program: no note for $image.tga"
done
echo "install e2e passed"
