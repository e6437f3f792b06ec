#!/usr/bin/env python3
"""The start-up cost of a 1-byte `get`: how long after the program is started its first
connection reaches a local server, and how long the whole run takes.

Serves a 1-byte file on 127.0.0.1 from a thread of this process, which notes when each
connection is accepted, and runs each command ROUNDS times (after one warm-up run): the
launcher's path, the program's own `--cli` path and curl's command line for the floor that
libcurl sets, in an order that rotates from round to round.
Usage: bench/startup.py BUILD_BIN_DIR [rounds]
"""

import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    accepted = None

    def verify_request(self, request, client_address):
        if self.accepted is None:
            self.accepted = time.perf_counter()
        return True


class OneByte(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", "1")
        self.end_headers()
        self.wfile.write(b"x")

    def do_HEAD(self):
        self.send_response(200)
        self.send_header("Content-Length", "1")
        self.end_headers()

    def log_message(self, *args):
        pass


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    bin_dir = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    server = Server(("127.0.0.1", 0), OneByte)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/one.bin"
    commands = {
        "skerrydownloadmanager-cli get": [os.path.join(bin_dir, "skerrydownloadmanager-cli"), "get"],
        "skerrydownloadmanager --cli get": [os.path.join(bin_dir, "skerrydownloadmanager"), "--cli", "get"],
    }
    curl = shutil.which("curl")
    if curl:
        commands["curl -s -o FILE"] = None
    work = tempfile.mkdtemp(prefix="jvr-startup.")
    times = {name: ([], []) for name in commands}
    try:
        names = list(commands)
        for round_ in range(rounds + 1):
            # Rotated, so that no command always runs right after the same other one.
            shift = round_ % len(names)
            for name in names[shift:] + names[:shift]:
                command = commands[name]
                out = os.path.join(work, "out")
                shutil.rmtree(out, ignore_errors=True)
                os.mkdir(out)
                if command is None:
                    argv = [curl, "-s", "-o", os.path.join(out, "one.bin"), url]
                else:
                    argv = command + [url, "-o", out + "/"]
                server.accepted = None
                start = time.perf_counter()
                done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                end = time.perf_counter()
                if done.returncode != 0 or os.path.getsize(os.path.join(out, "one.bin")) != 1:
                    sys.exit(f"{name} failed: {done.stderr.decode()}")
                if round_ == 0:
                    continue  # warm-up: the page cache and the dynamic loader's
                times[name][0].append((server.accepted - start) * 1000)
                times[name][1].append((end - start) * 1000)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{rounds} rounds, {os.cpu_count()} cores, load {os.getloadavg()[0]:.1f}")
    floor = statistics.median(times["curl -s -o FILE"][0]) if curl else None
    print("| command | first connection ms (median, min) | whole run ms (median, min) | first / curl |")
    print("|---|---|---|---|")
    for name, (first, whole) in times.items():
        ratio = f"{statistics.median(first) / floor:.2f}" if floor else "-"
        print(f"| `{name}` | {statistics.median(first):.1f}, {min(first):.1f} "
              f"| {statistics.median(whole):.1f}, {min(whole):.1f} | {ratio} |")


if __name__ == "__main__":
    main()
