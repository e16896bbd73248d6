# Sourced by the browser builds (build.sh, profile.sh): Emscripten, node and
# the modules Emscripten's tools need, or a line saying which package is
# missing.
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
