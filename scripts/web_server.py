#!/usr/bin/env python3
"""Serves the web build (or any folder) on 127.0.0.1 for a browser, which will
not load WebAssembly from file://. Prints the page's address on stdout once it
listens, one line per request on stderr ("GET /zept.wasm 200"), and stops
cleanly on SIGINT (Ctrl-C) or SIGTERM with status 0.

Usage: web_server.py [--port N] FOLDER   (port 0, the default: a free one)

scripts/demo.sh --web and the browser tests (tests/web) start it."""
import http.server
import os
import signal
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    # The types the page's loader insists on: WebAssembly's streaming compile
    # refuses anything but application/wasm, and the data package is bytes
    # whatever the machine's /etc/mime.types says of ".data".
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".data": "application/octet-stream",
        ".js": "text/javascript",
        ".html": "text/html; charset=utf-8",
    }

    def end_headers(self):
        # A rebuilt page is fetched again, not taken from the browser's cache.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_request(self, code="-", size="-"):
        code = getattr(code, "value", code)
        sys.stderr.write(f"{self.command} {self.path} {code}\n")
        sys.stderr.flush()

    def log_message(self, format, *args):
        pass  # errors come through log_request with their status; nothing else


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A browser that closes a connection mid-download (a page reloaded,
        # a test's browser ended) is no fault of the server.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def usage_error(message):
    sys.stderr.write(f"web_server.py: {message} (see web_server.py --help)\n")
    sys.exit(2)


def main(argv):
    port, folder = 0, None
    i = 0
    while i < len(argv):
        word = argv[i]
        if word in ("--help", "-h"):
            print(__doc__)
            return 0
        if word == "--port" or word.startswith("--port="):
            if "=" in word:
                value = word.split("=", 1)[1]
            elif i + 1 < len(argv) and not argv[i + 1].startswith("--"):
                i += 1
                value = argv[i]
            else:
                usage_error("--port needs a value")
            if not value.isdigit() or int(value) > 65535:
                usage_error(f"--port takes a port number, not '{value}'")
            port = int(value)
        elif word.startswith("-"):
            usage_error(f"unknown option {word}")
        elif folder is None:
            folder = word
        else:
            usage_error(f"unexpected argument '{word}'")
        i += 1
    if folder is None:
        usage_error("which folder to serve?")
    if not os.path.isdir(folder):
        sys.stderr.write(f"web_server.py: no folder {folder}\n")
        return 1
    folder = os.path.abspath(folder)

    def stop(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    handler = lambda *args, **kwargs: Handler(*args, directory=folder, **kwargs)
    try:
        server = Server(("127.0.0.1", port), handler)
    except OSError as error:
        sys.stderr.write(f"web_server.py: cannot listen on 127.0.0.1:{port}: {error.strerror}\n")
        return 1
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
