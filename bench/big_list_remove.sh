#!/usr/bin/env bash
# Bulk removal from a list of ROWS downloads (20,000 by default) in the real windowed program,
# under Xvfb (Mesa's software renderer) and openbox: first the finished quarter over the command
# channel (`skerrydownloadmanager-cli remove`), then the rest in the window (a click on a row,
# Ctrl+A, Delete, and Return on the question). The freeze watchdog logs every frame of GOAL_MS
# or more (50 by default); each round prints those lines, its wall time and the list file's rows.
# usage: [ROWS=N] [GOAL_MS=N] bench/big_list_remove.sh [BIN_DIR]   (default: build/release/bin)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
BIN=${1:-$root/build/release/bin}
ROWS=${ROWS:-20000}
FINISHED=$((ROWS / 4))
export XS_SCREEN=1700x1100x24
. "$root/crates/toolkit/tests/gui/x_session.sh" || exit 1

data=$XS_DIR/data
mkdir -p "$data" "$XS_DIR/dl"
python3 - "$data/downloads.json" "$XS_DIR/dl" "$ROWS" "$FINISHED" <<'PY'
import json, sys
path, folder, rows, finished = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
def row(i):
    done = i <= finished
    name = "Holiday.Pictures-%d.zip" % i
    return {"id": i, "url": "https://files.example-storage.com/shares/%d/%s" % (i, name),
            "file_name": name, "dest": folder + "/" + name, "size": 73400320 + i,
            "downloaded": 73400320 + i if done else 1024,
            "status": "Complete" if done else "Stopped", "category": "General",
            "description": "", "last_try": "Dec 10 08:05:00 2026", "error": None,
            "resumable": True, "checksum": None, "added": "Dec 10 08:00:00 2026",
            "own_limit": None, "video": None, "torrent": None,
            "log": [[1765000000 + n, "Connection %d: received 4.2 MB in 1.9 s" % (n % 8 + 1)]
                    for n in range(10)]}
json.dump({"version": 2, "next_id": rows + 1,
           "settings": {"window": [0, 0, 1600, 1000], "language": "en", "language_asked": True,
                        "helpers_asked": True, "extension_never_ask": True,
                        "confirm_delete": True, "delete_files_too": False},
           "items": [row(i) for i in range(1, rows + 1)]}, open(path, "w"))
PY
export HOME=$XS_DIR/home XDG_CONFIG_HOME=$XS_DIR/home/config XDG_DATA_HOME=$XS_DIR/home/share
export JVR_DATA_DIR=$data JVR_KEYCHAIN_SERVICE=JVR-bench-big-list-remove
export JVR_SLOW_FRAME_MS=${GOAL_MS:-50}
log=$data/logs/jvr.log
"$BIN/skerrydownloadmanager" >"$XS_DIR/app.out" 2>&1 &
app=$!
XS_PIDS=("$app" "${XS_PIDS[@]}")
wait_for 120 grep -q "first frame drawn, " "$log" || exit 1
sleep 5  # the start's own map, focus and first saves

rows_saved() {
  python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["items"]))' \
    "$data/downloads.json" 2>/dev/null
}
# round LABEL EXPECTED_ROWS COMMAND...: runs the command, waits for the list file to hold the
# rows left, and prints the round's slow frames.
round() {
  local label=$1 left=$2 from start asked
  shift 2
  from=$(wc -l <"$log")
  start=$(date +%s%N)
  "$@" || echo "$label: the command failed"
  asked=$(date +%s%N)
  wait_for 120 test "$(rows_saved)" = "$left" || echo "$label: the list file kept $(rows_saved) rows"
  echo "$label: the command took $(((asked - start) / 1000000)) ms, then" \
    "$((($(date +%s%N) - asked) / 1000000)) ms until the list file held $left rows"
  tail -n +"$((from + 1))" "$log" | grep -e "a slow frame" -e "stopped responding" \
    -e "hasn't answered" || echo "$label: no frame of ${JVR_SLOW_FRAME_MS} ms or more"
}

"$BIN/skerrydownloadmanager-cli" api on >/dev/null || exit 1
over_channel() {
  local answer
  answer=$("$BIN/skerrydownloadmanager-cli" --json remove $(seq 1 "$FINISHED")) || return 1
  python3 -c 'import json, sys; a = json.loads(sys.argv[1]); print("answer:", len(a.get("done", [])), "done,", ", ".join(k for k in a if k != "done") or "nothing else")' "$answer"
}
round "$FINISHED of $ROWS rows over the channel" "$((ROWS - FINISHED))" over_channel

in_window() {
  local w
  w=$(xdotool search --onlyvisible --name "^Skerry Download Manager" | head -n1) || return 1
  xdotool windowactivate --sync "$w" && sleep 1
  xdotool mousemove --window "$w" 900 300 click 1 && sleep 0.5
  xdotool key ctrl+a && sleep 0.5
  xdotool key Delete
  wait_for 30 sh -c 'xdotool search --name "^Confirm deletion of downloads$"' || return 1
  sleep 0.5
  xdotool key Return
}
round "$((ROWS - FINISHED)) rows in the window" 0 in_window

kill "$app"
wait "$app"
