#!/usr/bin/env bash
# The scalable icon as a desktop meets it: well-formed XML that librsvg draws,
# the same bytes every run, and the room where the rendered icons have it
# (the front marble ball green at its centre, the glass ball above it not).
# Usage: scalable_icon_test.sh KESTONIA_ICON_SVG
set -euo pipefail

tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for command in xmllint rsvg-convert convert; do
    command -v "$command" >/dev/null || fail "$command is not installed (scripts/setup.sh installs it)"
done

"$tool" "$work/a.svg" || fail "the icon tool failed"
"$tool" "$work/b.svg"
cmp -s "$work/a.svg" "$work/b.svg" || fail "two runs drew different icons"
xmllint --noout "$work/a.svg" || fail "the icon is not well-formed XML"
for size in 16 256 1024; do
    rsvg-convert -w $size -h $size "$work/a.svg" -o "$work/icon$size.png" || fail "librsvg cannot draw it at $size"
done
# Read as red, green, blue at a point of the 256-pixel drawing.
colour() { convert "$work/icon256.png" -format "%[fx:int(255*p{$1}.r)] %[fx:int(255*p{$1}.g)] %[fx:int(255*p{$1}.b)]" info:; }
read -r r g b <<<"$(colour 115,160)"
(( g > r + 30 && g > b + 30 )) || fail "the front ball is not green at its centre ($r $g $b)"
read -r r g b <<<"$(colour 128,80)"
(( r > g )) || fail "the glass ball is not where the rendered icons have it ($r $g $b)"
(( $(stat -c %s "$work/a.svg") < 100000 )) || fail "the icon is $(stat -c %s "$work/a.svg") bytes"
echo "scalable icon: $(stat -c %s "$work/a.svg") bytes, drawn at 16, 256 and 1024"
