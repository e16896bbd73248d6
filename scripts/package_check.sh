#!/usr/bin/env bash
# The Debian package as a user meets it: installed with apt (which pulls in
# the dependencies it declares), the demo run from an empty folder finds every
# image and its manual page, and removing it takes everything away again.
# Usage: package_check.sh [BUILD_DIR]  (after make package; needs root or sudo)
set -euo pipefail

build=${1:-build}
shopt -s nullglob
debs=("$build"/package/kestonia_*.deb)
[[ ${#debs[@]} -eq 1 ]] || { echo "package_check: expected one package in $build/package (make package)" >&2; exit 1; }
deb=$(realpath "${debs[0]}")

if [[ $(id -u) -eq 0 ]]; then as_root=(); else as_root=(sudo); fi
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q)

# The check installs and then removes the package: a kestonia the user
# already has would be replaced and then taken away.
installed=$(dpkg-query -W -f='${db:Status-Status}' kestonia 2>/dev/null || true)
if [[ -n $installed && $installed != not-installed && $installed != config-files ]]; then
    echo "package_check: kestonia is already on this machine (dpkg state: $installed); this check installs and removes it, so remove it first (apt remove kestonia)" >&2
    exit 1
fi

work=$(mktemp -d)
cleanup() {
    "${apt[@]}" remove kestonia >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"${apt[@]}" install "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install"; }
[[ $(command -v kestonia) == /usr/bin/kestonia ]] || fail "kestonia is not /usr/bin/kestonia"

mkdir "$work/empty"
status=0
(cd "$work/empty" && env -u DISPLAY kestonia --headless --frames 3 >"$work/out" 2>"$work/err") || status=$?
[[ $status -eq 0 ]] || fail "the installed demo gave exit code $status: $(cat "$work/err")"
grep -Eq '^3 frames in ' "$work/out" || fail "no summary line: $(cat "$work/out")"
# Any image not found would have given a note here.
[[ ! -s $work/err ]] || fail "the installed demo did not find every image: $(cat "$work/err")"

# The manual page is compressed, and lists the keys too.
man -l /usr/share/man/man1/kestonia.1.gz >"$work/man.txt" 2>/dev/null || fail "the manual page does not render"
grep -q -- '--record' "$work/man.txt" || fail "the manual page does not list the options"
grep -q 'Keys of the explorer' "$work/man.txt" || fail "the manual page lists no keys"
for file in /usr/share/applications/kestonia.desktop /usr/share/doc/kestonia/README.md \
    /usr/share/doc/kestonia/FONTS-LICENCE /usr/share/doc/kestonia/copyright \
    /usr/share/doc/kestonia/pts/test-definition.xml /usr/share/doc/kestonia/pts/install.sh; do
    [[ -s $file ]] || fail "$file is missing"
done
for side in 16 22 24 32 48 64 128 256; do
    icon=/usr/share/icons/hicolor/${side}x${side}/apps/kestonia.png
    [[ $(file -b "$icon") == "PNG image data, $side x $side,"* ]] || fail "$icon: $(file -b "$icon")"
done
# The scalable icon is well-formed SVG that a desktop's renderer draws at any size.
svg=/usr/share/icons/hicolor/scalable/apps/kestonia.svg
xmllint --noout "$svg" || fail "$svg is not well-formed XML"
rsvg-convert -w 512 -h 512 "$svg" -o "$work/icon.png" || fail "$svg does not render"
[[ $(file -b "$work/icon.png") == "PNG image data, 512 x 512,"* ]] || fail "$svg rendered as $(file -b "$work/icon.png")"
head -n1 /usr/share/doc/kestonia/copyright | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
    || fail "the copyright file is not machine-readable"
grep -q '^\[Desktop Action explore\]$' /usr/share/applications/kestonia.desktop || fail "no Explore action"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate /usr/share/applications/kestonia.desktop || fail "the desktop entry is not valid"
fi
[[ $(dpkg-deb -f "$deb" Maintainer) != *localhost* ]] || fail "the maintainer is $(dpkg-deb -f "$deb" Maintainer)"

"${apt[@]}" remove kestonia >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get remove"; }
[[ ! -e /usr/bin/kestonia && ! -e /usr/share/kestonia ]] || fail "removing the package left files behind"
echo "package check passed: $(dpkg-deb -f "$deb" Package Version Depends | tr '\n' ' ')"
