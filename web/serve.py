#!/usr/bin/env python3
"""Serves the browser build of Kestonia I with the cross-origin isolation
headers that WebAssembly threads need.

Listens on 127.0.0.1 unless --bind says otherwise (an IPv4 or IPv6 address
or a host name), and serves only the regular files inside its folder: each
file is opened one path component at a time from the folder without
following any link, so neither a climb nor a link that leads out (or is
swapped in while the file is opened) reaches anything outside. A file with
more than one name (a hard link) is not served either, since its other name
may lie outside. A request must arrive whole within a few seconds, and at
most a bounded number of connections are served at once; beyond that a new
one is answered "503 busy" at once. Ctrl-C stops it.
"""

import argparse
import email.utils
import functools
import http.server
import io
import os
import socket
import stat
import sys
import threading
import time
import urllib.parse

ISOLATION_HEADERS = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
    "Cross-Origin-Resource-Policy": "same-origin",
}

# A request line and its headers must arrive within this many seconds.
REQUEST_SECONDS = 5.0
# Each write of a reply may wait this long for a client that does not read.
SEND_SECONDS = 10.0
# Connections served at once; each holds one thread.
MAX_CONNECTIONS = 64
# Connections the kernel holds while all are busy (a page opens a few at once).
BACKLOG = 256


class NotServed(Exception):
    """A path that names nothing this server hands out."""

    def __init__(self, status):
        super().__init__(status)
        self.status = status


class DeadlineReader(io.RawIOBase):
    """The connection's bytes, each read waiting only until one deadline, so
    a client that sends a byte now and then cannot hold the request open."""

    def __init__(self, connection, deadline):
        super().__init__()
        self.connection = connection
        self.deadline = deadline

    def readable(self):
        return True

    def readinto(self, buffer):
        left = self.deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError("the request did not arrive in time")
        self.connection.settimeout(left)
        return self.connection.recv_into(buffer)


def open_inside(root_fd, parts):
    """The descriptor of the regular file at `parts` below the folder
    `root_fd`, opened without following a link anywhere on the way."""
    fd = os.dup(root_fd)
    try:
        for part in parts[:-1]:
            inner = os.open(part, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC,
                            dir_fd=fd)
            os.close(fd)
            fd = inner
        # Non-blocking: a FIFO planted in the folder must not hold a thread.
        inner = os.open(parts[-1], os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC,
                        dir_fd=fd)
        os.close(fd)
        fd = inner
    except OSError:
        os.close(fd)
        raise NotServed(404)
    return fd


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".html": "text/html; charset=utf-8",
    }

    def __init__(self, *args, isolated, root_fd, **kwargs):
        self.isolated = isolated
        self.root_fd = root_fd
        super().__init__(*args, **kwargs)

    def setup(self):
        super().setup()
        self.rfile.close()
        self.rfile = io.BufferedReader(
            DeadlineReader(self.connection, time.monotonic() + REQUEST_SECONDS))

    def parse_request(self):
        parsed = super().parse_request()
        # The request is in; what is left is sending the reply.
        self.connection.settimeout(SEND_SECONDS)
        return parsed

    def requested_parts(self):
        """The path's components below the folder; NotServed for a path that
        cannot name a file in it."""
        raw = urllib.parse.urlsplit(self.path).path
        try:
            path = urllib.parse.unquote_to_bytes(raw).decode("utf-8")
        except UnicodeDecodeError:
            raise NotServed(400)
        if "\0" in path:
            raise NotServed(404)
        parts = [part for part in path.split("/") if part not in ("", ".")]
        if any(part == ".." for part in parts):
            raise NotServed(404)
        if not parts or path.endswith("/"):
            parts.append("index.html")
        return parts

    def send_head(self):
        try:
            parts = self.requested_parts()
            fd = open_inside(self.root_fd, parts)
        except NotServed as refused:
            self.send_error(refused.status, "Bad request" if refused.status == 400 else "File not found")
            return None
        try:
            status = os.fstat(fd)
            if stat.S_ISDIR(status.st_mode) and not self.path.split("?")[0].endswith("/"):
                # A folder's index is reached through its own address.
                self.send_response(301)
                self.send_header("Location", urllib.parse.urlsplit(self.path).path + "/")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return None
            # The opened file itself, not its name: a regular file with one
            # name, on the folder's own file system.
            if (not stat.S_ISREG(status.st_mode) or status.st_nlink != 1
                    or status.st_dev != os.fstat(self.root_fd).st_dev):
                raise NotServed(404)
            os.set_blocking(fd, True)
            file = os.fdopen(fd, "rb")
            fd = None
        except NotServed:
            self.send_error(404, "File not found")
            return None
        finally:
            if fd is not None:
                os.close(fd)
        self.send_response(200)
        self.send_header("Content-type", self.guess_type(parts[-1]))
        self.send_header("Content-Length", str(status.st_size))
        self.send_header("Last-Modified", email.utils.formatdate(status.st_mtime, usegmt=True))
        self.end_headers()
        return file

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


class BoundedServer(http.server.ThreadingHTTPServer):
    """A thread for each connection, at most MAX_CONNECTIONS at once."""

    request_queue_size = BACKLOG
    daemon_threads = True

    def __init__(self, *args, **kwargs):
        self.slots = threading.BoundedSemaphore(MAX_CONNECTIONS)
        super().__init__(*args, **kwargs)

    def process_request(self, request, client_address):
        if not self.slots.acquire(blocking=False):
            # Answered here, in the accepting thread: a few bytes that fit in
            # any socket buffer, so even a client that never reads cannot
            # hold it.
            try:
                request.settimeout(0.5)
                request.sendall(b"HTTP/1.0 503 Service Unavailable\r\nContent-Length: 5\r\n"
                                b"Retry-After: 1\r\nConnection: close\r\n\r\nbusy\n")
            except OSError:
                pass
            self.shutdown_request(request)
            return
        try:
            super().process_request(request, client_address)
        except BaseException:
            self.slots.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.slots.release()


def server_for(address, port, handler):
    """A server listening on `address` (IPv4, IPv6 or a name) and `port`."""
    family = socket.getaddrinfo(address, port, type=socket.SOCK_STREAM)[0][0]
    server_class = type("Server", (BoundedServer,), {"address_family": family})
    return server_class((address, port), handler)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--directory", default="build-web", help="the folder served (default: build-web)")
    parser.add_argument("--port", type=int, default=8000, help="the port (default: 8000; 0 picks a free one)")
    parser.add_argument("--bind", default="127.0.0.1",
                        help="the address listened on, IPv4 or IPv6 (default: 127.0.0.1, this machine only)")
    parser.add_argument("--no-isolation", action="store_true",
                        help="leave out the isolation headers, as plain static hosting does")
    parser.add_argument("--verbose", action="store_true", help="log every request")
    args = parser.parse_args(argv)
    if not 0 <= args.port <= 65535:
        parser.error(f"--port {args.port}: not a port number (0 to 65535)")
    if not os.path.isfile(os.path.join(args.directory, "index.html")):
        parser.error(f"--directory {args.directory}: no index.html there (run make web first)")

    root_fd = os.open(os.path.realpath(args.directory), os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    handler = functools.partial(Handler, directory=os.path.realpath(args.directory),
                                isolated=not args.no_isolation, root_fd=root_fd)
    try:
        server = server_for(args.bind, args.port, handler)
    except (OSError, UnicodeError) as error:
        reason = getattr(error, "strerror", None) or str(error)
        print(f"serve: cannot listen on {args.bind}:{args.port}: {reason}", file=sys.stderr)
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
