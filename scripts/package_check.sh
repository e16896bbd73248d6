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

man -l /usr/share/man/man1/kestonia.1 2>/dev/null | grep -q -- '--record' || fail "the manual page does not render"
for file in /usr/share/applications/kestonia.desktop /usr/share/icons/hicolor/256x256/apps/kestonia.png \
    /usr/share/doc/kestonia/README.md /usr/share/doc/kestonia/FONTS-LICENCE \
    /usr/share/doc/kestonia/pts/test-definition.xml /usr/share/doc/kestonia/pts/install.sh; do
    [[ -s $file ]] || fail "$file is missing"
done

"${apt[@]}" remove kestonia >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get remove"; }
[[ ! -e /usr/bin/kestonia && ! -e /usr/share/kestonia ]] || fail "removing the package left files behind"
echo "package check passed: $(dpkg-deb -f "$deb" Package Version Depends | tr '\n' ' ')"
