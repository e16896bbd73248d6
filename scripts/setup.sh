#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# only when some are missing, so that it costs nothing on a ready machine.
set -euo pipefail

packages=(
    build-essential cmake g++ clang
    libgtest-dev libbenchmark-dev
    libsdl2-dev libcli11-dev libpng-dev libfreetype-dev fonts-dejavu-core
    xvfb xdotool imagemagick openbox x11-utils file
    libclang-rt-14-dev valgrind gnuplot-nox
    libavformat-dev libavcodec-dev libswscale-dev libavutil-dev help2man man-db dpkg-dev
    libcpuinfo-dev nlohmann-json3-dev libxxhash-dev python3 librsvg2-bin libxml2-utils
    clang-format
)

# `setup.sh web`: what the browser build and its tests need besides. Node
# and npm may come from elsewhere than Debian (npm then ships with node):
# only a missing command asks for the Debian package.
if [[ ${1:-} == web ]]; then
    packages=(emscripten chromium firefox-esr python3)
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "setup: missing packages (${missing[*]}) and neither root nor sudo to install them" >&2
    exit 1
fi

echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
