#!/usr/bin/env bash
# Builds the browser version into OUT: the page, and the program twice, with
# WebAssembly threads (threads/) and without (single/, for pages served
# without cross-origin isolation), each with the images packed in.
#   web/build.sh DATA_DIR OUT_DIR WORK_DIR JOBS
set -euo pipefail
data=$1 out=$2 work=$3 jobs=${4:-4}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

for tool in emcmake emcc node; do
    if ! command -v "$tool" >/dev/null; then
        echo "web: $tool not found (Debian packages emscripten and nodejs)" >&2
        exit 1
    fi
done
# Debian's Emscripten runs its JavaScript tools with node and keeps their
# modules (acorn and others) in Debian's node module folder; a node from
# elsewhere does not look there by itself.
if ! node -e "require('acorn')" >/dev/null 2>&1; then
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    if ! node -e "require('acorn')" >/dev/null 2>&1; then
        echo "web: node cannot find the module acorn that Emscripten needs (Debian package node-acorn)" >&2
        exit 1
    fi
fi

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
