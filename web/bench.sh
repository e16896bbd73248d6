#!/usr/bin/env bash
# Frames per second in headless Chromium against the native program:
#   web/bench.sh NATIVE_BUILD_DIR WEB_BUILD_DIR OUT_CSV [FRAMES] [ROUNDS]
set -euo pipefail
native=$(cd "$1" && pwd) web=$(cd "$2" && pwd) out=$3
source "$(dirname "$0")/node-packages.sh"
mkdir -p "$(dirname "$out")"
node "$web_dir/bench.js" "$native/kestonia" "$native/data" "$web" "${4:-300}" "${5:-3}" | tee "$out"
