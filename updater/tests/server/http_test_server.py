#!/usr/bin/env python3
"""Loopback HTTP server for the updater's tests.

  http_test_server.py start STATE_DIR   start in the background, wait until it
                                         listens, print the port
  http_test_server.py stop STATE_DIR    stop the server started there
  http_test_server.py serve STATE_DIR   run in the foreground (what start runs)

It listens on 127.0.0.1 on a free port, writes the port to STATE_DIR/port and
its process id to STATE_DIR/pid, and serves files below STATE_DIR/root:

  /f/PATH         the file
  /nolen/PATH     the file without Content-Length (the connection ends it)
  /stall/PATH     the headers, then nothing for a minute
  /short/PATH     Content-Length of the whole file, half of it, then close
  /lie/PATH       Content-Length 1000 bytes more than the file, then close
  /slow/PATH      the file in ten pieces a quarter of a second apart
  /to?loc=TEXT    302 with TEXT as its Location
  /loop/N         302 to /loop/N+1, for ever
  /status/CODE    that status with a short body
It ends by itself after an hour at most, so a run that is killed leaves
nothing behind for long.
"""
import http.server
import os
import signal
import socketserver
import subprocess
import sys
import threading
import time
import urllib.parse

MAX_LIFE = 3600


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def _file(self, rel):
        root = os.path.realpath(os.path.join(self.server.state_dir, "root"))
        path = os.path.realpath(os.path.join(root, urllib.parse.unquote(rel)))
        if not path.startswith(root + os.sep) or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def _send(self, code, body=b"", length=None, headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        if length is not False:
            self.send_header("Content-Length", str(len(body) if length is None else length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        self.close_connection = True

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.split("/", 2)
        kind = parts[1] if len(parts) > 1 else ""
        rest = parts[2] if len(parts) > 2 else ""
        if kind == "to":
            loc = urllib.parse.parse_qs(url.query).get("loc", [""])[0]
            return self._send(302, b"moved", headers=[("Location", loc)])
        if kind == "loop":
            n = int(rest or "0") + 1
            return self._send(302, b"again", headers=[("Location", "/loop/%d" % n)])
        if kind == "status":
            return self._send(int(rest or "500"), b"status")
        body = self._file(rest)
        if body is None:
            return self._send(404, b"not found")
        if kind == "f":
            return self._send(200, body)
        if kind == "nolen":
            return self._send(200, body, length=False)
        if kind == "short":
            return self._send(200, body[: len(body) // 2], length=len(body))
        if kind == "lie":
            return self._send(200, body, length=len(body) + 1000)
        if kind == "slow":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            step = max(1, len(body) // 10)
            for i in range(0, len(body), step):
                self.wfile.write(body[i:i + step])
                self.wfile.flush()
                time.sleep(0.25)
            self.close_connection = True
            return
        if kind == "stall":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.flush()
            time.sleep(60)
            self.close_connection = True
            return
        return self._send(404, b"unknown")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(state_dir):
    os.makedirs(os.path.join(state_dir, "root"), exist_ok=True)
    server = Server(("127.0.0.1", 0), Handler)
    server.state_dir = state_dir
    threading.Timer(MAX_LIFE, lambda: os._exit(0)).start()
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    with open(os.path.join(state_dir, "pid"), "w") as f:
        f.write(str(os.getpid()))
    tmp = os.path.join(state_dir, "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, os.path.join(state_dir, "port"))
    server.serve_forever()


def stop(state_dir):
    try:
        with open(os.path.join(state_dir, "pid")) as f:
            pid = int(f.read().strip())
        os.kill(pid, signal.SIGTERM)
    except (OSError, ValueError):
        pass
    for name in ("pid", "port"):
        try:
            os.remove(os.path.join(state_dir, name))
        except OSError:
            pass


def start(state_dir):
    stop(state_dir)
    os.makedirs(state_dir, exist_ok=True)
    subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", state_dir],
                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                     start_new_session=True, close_fds=True)
    port_file = os.path.join(state_dir, "port")
    for _ in range(100):
        if os.path.exists(port_file):
            print(open(port_file).read())
            return 0
        time.sleep(0.1)
    return 1


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop", "serve"):
        sys.exit(__doc__)
    command, directory = sys.argv[1], os.path.abspath(sys.argv[2])
    if command == "serve":
        serve(directory)
    elif command == "stop":
        stop(directory)
    else:
        sys.exit(start(directory))
