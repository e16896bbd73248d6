#!/usr/bin/env bash
# The browser build in headless Chromium, against our own server:
#   web/test.sh NATIVE_BUILD_DIR WEB_BUILD_DIR
# Installs the pinned test packages (web/package-lock.json) when missing.
set -euo pipefail
native=$(cd "$1" && pwd) web=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
chromium=${CHROMIUM:-$(command -v chromium || true)}
if [[ -z $chromium ]]; then
    echo "test-web: chromium not found (Debian package chromium)" >&2
    exit 1
fi
if [[ ! -f $here/node_modules/.package-lock.json ]] ||
   ! cmp -s "$here/package-lock.json" "$here/node_modules/.kestonia-lock"; then
    (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$here/package-lock.json" "$here/node_modules/.kestonia-lock"
fi
KESTONIA="$native/kestonia" KESTONIA_DATA="$native/data" KESTONIA_WEB="$web" CHROMIUM="$chromium" \
    node --test --test-concurrency=1 "$here/tests/"
