# Sourced by the browser test and benchmark scripts: installs the pinned npm
# packages (web/package-lock.json) into web/node_modules when they are
# missing or the lock file changed, and finds Debian's Chromium.
web_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [[ ! -f $web_dir/node_modules/.package-lock.json ]] ||
   ! cmp -s "$web_dir/package-lock.json" "$web_dir/node_modules/.kestonia-lock"; then
    (cd "$web_dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$web_dir/package-lock.json" "$web_dir/node_modules/.kestonia-lock"
fi
CHROMIUM=${CHROMIUM:-$(command -v chromium || true)}
if [[ -z $CHROMIUM ]]; then
    echo "web: chromium not found (Debian package chromium)" >&2
    exit 1
fi
export CHROMIUM
# Firefox runs the page's service worker test too, where it is installed.
FIREFOX=${FIREFOX:-$(command -v firefox-esr || command -v firefox || true)}
export FIREFOX
