#!/usr/bin/env bash
# The toolkit host's idle figures, under Xvfb with Mesa and openbox:
#   frames in 2 s with no input (goal 0),
#   frames in 5 s when each frame asks for another after 0.5 s (goal 10 +- 1),
#   how long another thread's repaint handle takes to produce a frame (goal under 20 ms).
# usage: bench/toolkit_idle.sh [TK_DEMO] [WAKES]   (default: build/release/crates/toolkit/tk-demo, 20)
set -u
DEMO=${1:-build/release/crates/toolkit/tk-demo}
WAKES=${2:-20}
. "$(dirname "$0")/../crates/toolkit/tests/gui/x_session.sh" || exit 1

frames() { grep -c "^frame " "$1"; }

start_demo() {  # start_demo NAME ARGS...: the demo with its stdin on a fifo at fd 7
  local name=$1
  shift
  mkfifo "$XS_DIR/$name.in"
  "$DEMO" "$@" <"$XS_DIR/$name.in" >"$XS_DIR/$name.out" 2>/dev/null &
  XS_PIDS=("$!" "${XS_PIDS[@]}")
  exec 7>"$XS_DIR/$name.in"
  wait_for 30 sh -c "xdotool search --name '^tk-demo popup$' | grep -q ." || exit 1
  sleep 1  # start-up's own map and focus events
}
stop_demo() {
  echo close >&7
  exec 7>&-
  wait "${XS_PIDS[0]}" 2>/dev/null
}

start_demo idle
n=$(frames "$XS_DIR/idle.out")
sleep 2
echo "idle: $(($(frames "$XS_DIR/idle.out") - n)) frames in 2 s (goal 0)"
for ((i = 0; i < WAKES; ++i)); do
  echo wake >&7
  sleep 0.2
done
grep "^wake latency" "$XS_DIR/idle.out" | awk '{print $3}' | sort -n |
  awk '{v[NR] = $1} END {if (NR) printf "wake: %d wakes, median %.2f ms, max %.2f ms (goal < 20 ms)\n", NR, v[int((NR + 1) / 2)], v[NR]}'
stop_demo

start_demo tick --tick 0.5
n=$(frames "$XS_DIR/tick.out")
sleep 5
echo "repaint after 0.5 s: $(($(frames "$XS_DIR/tick.out") - n)) frames in 5 s (goal 10 +- 1)"
stop_demo
