#!/usr/bin/env python3
"""Serves the web build's page folder on 127.0.0.1: a small static server that names the
types browsers insist on (application/wasm for streaming compilation, the asset package as
binary data) and asks them not to keep stale copies between builds.

    tools/web/serve.py [DIR] [--port N]     DIR: build-web/game/page by default

Prints the address once it listens ("serving Aerolane at http://127.0.0.1:N/") and serves
until interrupted. Port 0 (or a taken --port) picks a free one.
"""
import argparse
import functools
import http.server
import os
import sys

TYPES = {
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".js": "text/javascript",
    ".html": "text/html; charset=utf-8",
    ".css": "text/css",
    ".png": "image/png",
    ".json": "application/json",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        if os.environ.get("AEROLANE_SERVE_QUIET") != "1":
            super().log_message(fmt, *args)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(os.environ.get("AEROLANE_WEB_DIR", os.path.join(here, "..", "..", "build-web")),
                           "game", "page")
    ap = argparse.ArgumentParser(description="Serves the web build of Aerolane on 127.0.0.1.")
    ap.add_argument("dir", nargs="?", default=default)
    ap.add_argument("--port", type=int, default=8000)
    args = ap.parse_args()
    root = os.path.abspath(args.dir)
    if not os.path.isfile(os.path.join(root, "index.html")):
        sys.exit(f"serve: {root} has no index.html: build it first (tools/build.sh web)")
    handler = functools.partial(Handler, directory=root)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(f"serving Aerolane at http://127.0.0.1:{server.server_port}/ (from {root}; Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
