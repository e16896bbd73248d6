#!/usr/bin/env bash
# Builds the browser version into OUT: the page, and the program twice, with
# WebAssembly threads (threads/) and without (single/, for pages served
# without cross-origin isolation), each with the images packed in.
#   web/build.sh DATA_DIR OUT_DIR WORK_DIR JOBS
set -euo pipefail
data=$1 out=$2 work=$3 jobs=${4:-4}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

source "$here/emscripten-tools.sh"

for variant in threads single; do
    threads=ON
    [[ $variant == single ]] && threads=OFF
    emcmake cmake -S "$root" -B "$work/$variant" -DCMAKE_BUILD_TYPE=Release \
        -DKESTONIA_WEB_THREADS=$threads -DKESTONIA_WEB_DATA="$(cd "$data" && pwd)" >/dev/null
    cmake --build "$work/$variant" -j"$jobs"
done

rm -rf "$out"
mkdir -p "$out/threads" "$out/single"
cp "$here/index.html" "$here/page.js" "$here/isolation-service-worker.js" "$out/"
cp "$work/threads/kestonia.js" "$work/threads/kestonia.wasm" "$work/threads/kestonia.worker.js" "$out/threads/"
cp "$work/single/kestonia.js" "$work/single/kestonia.wasm" "$out/single/"
echo "web: built into $out (make serve shows it)"
