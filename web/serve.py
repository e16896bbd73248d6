#!/usr/bin/env python3
"""Serves the browser build of Kestonia I with the cross-origin isolation
headers that WebAssembly threads need.

Listens on 127.0.0.1 unless --bind says otherwise, and serves only the files
inside its folder: a path that climbs out, or a link that leads out, is not
found. Ctrl-C stops it.
"""

import argparse
import functools
import http.server
import os
import sys
import urllib.parse

ISOLATION_HEADERS = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
    "Cross-Origin-Resource-Policy": "same-origin",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".html": "text/html; charset=utf-8",
    }

    def __init__(self, *args, isolated, **kwargs):
        self.isolated = isolated
        super().__init__(*args, **kwargs)

    def inside_root(self, path):
        root = os.path.realpath(self.directory)
        real = os.path.realpath(path)
        return real == root or real.startswith(root + os.sep)

    def send_head(self):
        # The base class already drops ".." from the path; this also refuses
        # what a link inside the folder points to outside of it, and an
        # escaped climb that decodes to one.
        raw = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if "\0" in raw or not self.inside_root(self.translate_path(self.path)):
            self.send_error(404, "File not found")
            return None
        if any(part == ".." for part in raw.split("/")):
            self.send_error(404, "File not found")
            return None
        return super().send_head()

    def list_directory(self, path):
        self.send_error(404, "File not found")
        return None

    def end_headers(self):
        if self.isolated:
            for name, value in ISOLATION_HEADERS.items():
                self.send_header(name, value)
        # Every build replaces the files; a browser must not keep old ones.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--directory", default="build-web", help="the folder served (default: build-web)")
    parser.add_argument("--port", type=int, default=8000, help="the port (default: 8000; 0 picks a free one)")
    parser.add_argument("--bind", default="127.0.0.1",
                        help="the address listened on (default: 127.0.0.1, this machine only)")
    parser.add_argument("--no-isolation", action="store_true",
                        help="leave out the isolation headers, as plain static hosting does")
    parser.add_argument("--verbose", action="store_true", help="log every request")
    args = parser.parse_args(argv)
    if not 0 <= args.port <= 65535:
        parser.error(f"--port {args.port}: not a port number (0 to 65535)")
    if not os.path.isfile(os.path.join(args.directory, "index.html")):
        parser.error(f"--directory {args.directory}: no index.html there (run make web first)")

    handler = functools.partial(Handler, directory=os.path.realpath(args.directory),
                                isolated=not args.no_isolation)
    try:
        server = http.server.ThreadingHTTPServer((args.bind, args.port), handler)
    except OSError as error:
        print(f"serve: cannot listen on {args.bind}:{args.port}: {error.strerror}", file=sys.stderr)
        return 1
    server.verbose = args.verbose
    host, port = server.server_address[:2]
    shown = f"[{host}]" if ":" in host else host
    print(f"Serving {args.directory} at http://{shown}:{port}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
