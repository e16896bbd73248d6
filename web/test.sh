#!/usr/bin/env bash
# The browser build in headless Chromium, against our own server:
#   web/test.sh NATIVE_BUILD_DIR WEB_BUILD_DIR
set -euo pipefail
native=$(cd "$1" && pwd) web=$(cd "$2" && pwd)
source "$(dirname "$0")/node-packages.sh"
KESTONIA="$native/kestonia" KESTONIA_DATA="$native/data" KESTONIA_WEB="$web" \
    node --test --test-concurrency=1 "$web_dir/tests/"
