#!/usr/bin/env bash
# The controller's longest frames while magnets of 1,000 trackers are added and the chosen
# network adapter changes its address every 2 s, so that the torrent session starts again each
# time. The program's freeze watchdog logs every frame of JVR_SLOW_FRAME_MS or more ("a slow
# frame: its UI took N ms (at ...)"); the goal is none over 100 ms.
# Runs the windowed program under Xvfb and openbox, in a network namespace of its own with a
# veth adapter (needs root).
# usage: bench/torrent_frames.sh [BIN_DIR] [SECONDS] [MAGNETS]
#        (default: build/release/bin, 60, 6); JVR_BENCH_KEEP_LOG=FILE keeps the program's log
#        and the second starts' output there
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
BIN=${1:-$root/build/release/bin}
SECONDS_RUN=${2:-60}
MAGNETS=${3:-6}
GOAL_MS=100
[ "$(id -u)" = 0 ] || { echo "FAIL: needs root for a network namespace" >&2; exit 1; }
export XS_SCREEN=1600x1000x24
. "$root/crates/toolkit/tests/gui/x_session.sh" || exit 1

ns=jvr-frames-$$
adapter=jvrb0
ip netns add "$ns" || exit 1
ns_cleanup() {
  xs_cleanup
  ip netns del "$ns" 2>/dev/null
}
trap ns_cleanup EXIT
ip -n "$ns" link set lo up
ip -n "$ns" link add "$adapter" type veth peer name jvrb1
ip -n "$ns" link set jvrb1 up
ip -n "$ns" link set "$adapter" up
ip -n "$ns" addr add 10.79.0.1/24 dev "$adapter"
in_ns() { ip netns exec "$ns" "$@"; }

data=$XS_DIR/data
mkdir -p "$data" "$XS_DIR/dl/Torrents"
cat >"$data/downloads.json" <<JSON
{"version": 2, "next_id": 1, "items": [],
 "settings": {"window": [0, 0, 1600, 1000], "language": "en", "language_asked": true,
  "helpers_asked": true, "extension_never_ask": true, "show_progress": false,
  "clipboard_autostart": false, "net_adapter": "$adapter", "torrent_dht": false,
  "torrent_lsd": false, "torrent_upnp": false}}
JSON
export HOME=$XS_DIR/home XDG_CONFIG_HOME=$XS_DIR/home/config XDG_DATA_HOME=$XS_DIR/home/share
export JVR_DATA_DIR=$data JVR_KEYCHAIN_SERVICE=JVR-bench-torrent-frames
export JVR_SLOW_FRAME_MS=$GOAL_MS
mkdir -p "$HOME"
in_ns env DISPLAY="$DISPLAY" "$BIN/skerrydownloadmanager" >"$XS_DIR/app.out" 2>&1 &
app=$!
XS_PIDS=("$app" "${XS_PIDS[@]}")
log=$data/logs/jvr.log
wait_for 120 grep -q "first frame drawn, " "$log" || { cat "$XS_DIR/app.out" "$log" >&2; exit 1; }
sleep 5  # the start's own map, focus and first saves
started=$(wc -l <"$log")

# A magnet of 1,000 public trackers, a fresh hash each.
magnet() {
  local hash
  hash=$(head -c 20 /dev/urandom | od -An -tx1 | tr -d ' \n')
  python3 - "$hash" "$1" <<'PY'
import sys, urllib.parse
hash, n = sys.argv[1], sys.argv[2]
trackers = "".join("&tr=" + urllib.parse.quote(f"http://tracker{i}.example.org:{6000 + i}/announce", safe="")
                   for i in range(1000))
print(f"magnet:?xt=urn:btih:{hash}&dn=bench{n}{trackers}")
PY
}

flip=0
end=$((SECONDS + SECONDS_RUN))
sent=0
while ((SECONDS < end)); do
  if ((sent < MAGNETS)); then
    sent=$((sent + 1))
    # Each one opens Add torrent; the next waits for it, so each is taken with Enter in turn.
    in_ns env DISPLAY="$DISPLAY" "$BIN/skerrydownloadmanager" "$(magnet "$sent")" >>"$XS_DIR/second.out" 2>&1 &
  fi
  if ((flip % 2 == 0)); then
    ip -n "$ns" addr add 10.79.1.1/24 dev "$adapter" && ip -n "$ns" addr del 10.79.0.1/24 dev "$adapter"
  else
    ip -n "$ns" addr add 10.79.0.1/24 dev "$adapter" && ip -n "$ns" addr del 10.79.1.1/24 dev "$adapter"
  fi
  flip=$((flip + 1))
  sleep 2
  xdotool search --onlyvisible --name '^Add torrent$' >/dev/null 2>&1 && xdotool key Escape
done

slow=$(tail -n +"$((started + 1))" "$log" | grep -a "a slow frame: ")
restarts=$(tail -n +"$((started + 1))" "$log" | grep -ac "network adapter changed")
worst=$(printf '%s\n' "$slow" | sed -n 's/.*took \([0-9]*\) ms.*/\1/p' | sort -n | tail -1)
printf '%s\n' "$slow" | sed -n 's/.*\(a slow frame: .*\)/\1/p' | sort | uniq -c | sort -rn | head -20
echo "frames of ${GOAL_MS} ms or more: $(printf '%s' "$slow" | grep -c .) over ${SECONDS_RUN} s," \
  "$sent magnets of 1,000 trackers, $flip adapter changes ($restarts session restarts logged);" \
  "the longest ${worst:-0} ms (goal: none over $GOAL_MS ms; load $(cut -d' ' -f1-3 /proc/loadavg))"
[ -n "${JVR_BENCH_KEEP_LOG:-}" ] && cat "$log" "$XS_DIR/second.out" >"$JVR_BENCH_KEEP_LOG"
kill "$app"
wait "$app"
