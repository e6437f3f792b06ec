#!/usr/bin/env python3
"""A file server for bench/compare.sh that stalls one response mid-way.

Serves the files of a folder with single byte ranges. Under /stall/<token>/<name>, the first
response (per token) that covers the byte at STALL_AT sends the bytes before it, waits
STALL_SECONDS and then sends the rest: one connection stops moving while the others can go on.

Usage: stall_server.py FOLDER PORT STALL_AT STALL_SECONDS
"""

import email.utils
import http.server
import os
import re
import sys
import threading
import time

ROOT, PORT, STALL_AT, STALL_SECONDS = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
stalled = set()
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_HEAD(self):
        self.answer(body=False)

    def do_GET(self):
        self.answer(body=True)

    def answer(self, body):
        path = self.path.split("?", 1)[0]
        token = None
        match = re.fullmatch(r"/stall/([^/]+)/([^/]+)", path)
        if match:
            token, name = match.group(1), match.group(2)
        else:
            name = path.lstrip("/")
        file = os.path.join(ROOT, os.path.basename(name))
        if not os.path.isfile(file):
            self.send_error(404)
            return
        size = os.path.getsize(file)
        start, end = 0, size - 1
        status = 200
        wanted = self.headers.get("Range")
        if wanted:
            found = re.fullmatch(r"bytes=(\d*)-(\d*)", wanted.strip())
            if found and (found.group(1) or found.group(2)):
                if found.group(1):
                    start = int(found.group(1))
                    if found.group(2):
                        end = min(int(found.group(2)), size - 1)
                else:
                    start = max(0, size - int(found.group(2)))
                if start >= size or start > end:
                    self.send_response(416)
                    self.send_header("Content-Range", f"bytes */{size}")
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                status = 206
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("ETag", '"bench-%d"' % size)
        self.send_header("Last-Modified", email.utils.formatdate(os.path.getmtime(file), usegmt=True))
        self.send_header("Content-Length", str(end - start + 1))
        if status == 206:
            self.send_header("Content-Range", f"bytes {start}-{end}/{size}")
        self.end_headers()
        if not body:
            return
        stall = False
        if token is not None and start <= STALL_AT <= end:
            with lock:
                if token not in stalled:
                    stalled.add(token)
                    stall = True
        with open(file, "rb") as f:
            try:
                if stall:
                    self.send_range(f, start, STALL_AT)
                    time.sleep(STALL_SECONDS)
                    self.send_range(f, STALL_AT, end + 1)
                else:
                    self.send_range(f, start, end + 1)
            except (BrokenPipeError, ConnectionResetError):
                self.close_connection = True

    def send_range(self, f, begin, stop):
        self.wfile.flush()
        while begin < stop:
            sent = os.sendfile(self.connection.fileno(), f.fileno(), begin, min(stop - begin, 1 << 20))
            if sent == 0:
                raise BrokenPipeError()
            begin += sent


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 128


Server(("127.0.0.1", PORT), Handler).serve_forever()
