#!/usr/bin/env bash
# Where the browser's one-thread frame goes: the one-thread build with its
# functions' names (WORK_DIR/profile, served from OUT_DIR) run in headless
# Chromium under the DevTools profiler, and the functions' shares of the
# samples printed, highest first.
#   web/profile.sh DATA_DIR OUT_DIR WORK_DIR JOBS [FRAMES] [SIZE]
set -euo pipefail
data=$1 out=$2 work=$3 jobs=${4:-4} frames=${5:-1000} size=${6:-640x480}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
source "$here/emscripten-tools.sh"
emcmake cmake -S "$root" -B "$work/profile" -DCMAKE_BUILD_TYPE=Release -DKESTONIA_WEB_THREADS=OFF \
    -DKESTONIA_WEB_FUNCTION_NAMES=ON -DKESTONIA_WEB_DATA="$(cd "$data" && pwd)" >/dev/null
cmake --build "$work/profile" -j"$jobs"
rm -rf "$out"
mkdir -p "$out/single"
cp "$here/index.html" "$here/page.js" "$here/isolation-service-worker.js" "$out/"
cp "$work/profile/kestonia.js" "$work/profile/kestonia.wasm" "$out/single/"
source "$here/node-packages.sh"
node "$here/profile.js" "$out" "$frames" "$size"
