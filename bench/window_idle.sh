#!/usr/bin/env bash
# The main window's CPU share at rest and with one download running, under Xvfb (Mesa's
# software renderer) and openbox, the window 1600 x 1000 over a list of ROWS downloads (10,000
# by default), measured by pidstat.
# usage: [ROWS=N] bench/window_idle.sh [BIN_DIR] [SECONDS]   (default: build/release/bin, 60)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
BIN=${1:-$root/build/release/bin}
SECONDS_EACH=${2:-60}
command -v pidstat >/dev/null || apt-get install -y sysstat >/dev/null || exit 1
export XS_SCREEN=1700x1100x24
. "$root/crates/toolkit/tests/gui/x_session.sh" || exit 1

# A server without ranges that sends 1 GiB at 2 MiB/s: one download that outlasts the round.
python3 - "$XS_DIR/port" <<'PY' &
import http.server, sys, time
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *a): pass
    def do_GET(self):
        size, chunk = 1 << 30, 64 << 10
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        try:
            for _ in range(size // chunk):
                self.wfile.write(b"\0" * chunk)
                time.sleep(chunk / (2 << 20))
        except OSError:
            pass
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
open(sys.argv[1], "w").write(str(s.server_port))
s.serve_forever()
PY
XS_PIDS=("$!" "${XS_PIDS[@]}")
wait_for 30 test -s "$XS_DIR/port" || exit 1
port=$(cat "$XS_DIR/port")

data=$XS_DIR/data
mkdir -p "$data" "$XS_DIR/dl"
# One stopped download to start, then ROWS finished and stopped rows of a long-kept list.
python3 - "$data/downloads.json" "$port" "$XS_DIR/dl" "${ROWS:-10000}" <<'PY'
import json, sys
path, port, folder, rows = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
def row(i, name, status, size, done, url):
    return {"id": i, "url": url, "file_name": name, "dest": folder + "/" + name, "size": size,
            "downloaded": done, "status": status, "category": "General", "description": "",
            "last_try": "Dec 10 08:05:00 2026", "error": None, "resumable": True,
            "checksum": None, "added": "Dec 10 08:00:00 2026", "own_limit": None,
            "video": None, "torrent": None,
            "log": [[1765000000 + n, "Connection %d: received 4.2 MB in 1.9 s" % (n % 8 + 1)]
                    for n in range(10)]}
items = [row(1, "big.bin", "Stopped", None, 0, "http://127.0.0.1:%s/big.bin" % port)]
for i in range(2, rows + 2):
    done = i % 4 == 0
    name = "Holiday.Pictures-%d.zip" % i
    items.append(row(i, name, "Complete" if done else "Stopped", 73400320 + i,
                     73400320 + i if done else 1024,
                     "https://files.example-storage.com/shares/%d/%s?token=0123456789abcdef" % (i, name)))
json.dump({"version": 2, "next_id": rows + 2,
           "settings": {"window": [0, 0, 1600, 1000], "language": "en", "language_asked": True,
                        "helpers_asked": True, "extension_never_ask": True},
           "items": items}, open(path, "w"))
PY
export HOME=$XS_DIR/home XDG_CONFIG_HOME=$XS_DIR/home/config XDG_DATA_HOME=$XS_DIR/home/share
export JVR_DATA_DIR=$data JVR_KEYCHAIN_SERVICE=JVR-bench-window-idle
"$BIN/skerrydownloadmanager" >"$XS_DIR/app.out" 2>&1 &
app=$!
XS_PIDS=("$app" "${XS_PIDS[@]}")
wait_for 60 grep -q "first frame drawn, " "$data/logs/jvr.log" || exit 1
sleep 5  # the start's own map, focus and first saves

cpu() {  # cpu LABEL GOAL: the program's average CPU share over the round
  local share
  if [ -n "${JVR_BENCH_PERF:-}" ]; then
    perf record -F 499 -g -p "$app" -o "$JVR_BENCH_PERF.${1// /_}" -- sleep "$SECONDS_EACH" 2>/dev/null
  fi
  share=$(LC_ALL=C pidstat -u -p "$app" "$SECONDS_EACH" 1 | awk '/^Average/ {print $8}')
  echo "$1: ${share:-?} % of a core over $SECONDS_EACH s (goal < $2 %; load $(cut -d' ' -f1-3 /proc/loadavg))"
}
cpu "at rest, ${ROWS:-10000} rows" 1
"$BIN/skerrydownloadmanager-cli" api on >/dev/null || exit 1
"$BIN/skerrydownloadmanager-cli" start 1 >/dev/null || exit 1
wait_for 30 sh -c "ls -A \"$XS_DIR/dl\" | grep -q ." || exit 1
sleep 2
cpu "one download running, ${ROWS:-10000} rows" 3
# The program first, while its X server still runs.
kill "$app"
wait "$app"
