#!/usr/bin/env bash
# Sourced by the GUI tests: a private X server with openbox, torn down on exit.
# Fails loudly when the X tools are missing; they come from deps/debian-packages.txt.

for tool in Xvfb openbox xdotool xwininfo xdpyinfo xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is not installed (scripts/install-deps.sh installs the GUI test tools)" >&2
    exit 1
  fi
done

# The GL driver and D-Bus leak at exit from libraries that are unloaded by then, so leak
# reports cannot be told apart from ours; use-after-free checks stay on.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

XS_DIR=$(mktemp -d)
XS_PIDS=()
xs_stop() {
  local pid
  for pid in "${XS_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${XS_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
}
xs_cleanup() {
  xs_stop
  rm -rf "$XS_DIR"
}
trap xs_cleanup EXIT

# wait_for SECONDS COMMAND...: polls the command until it succeeds; fails after the time.
wait_for() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    if ((SECONDS >= end)); then
      echo "FAIL: timed out after ${limit}s waiting for: $*" >&2
      return 1
    fi
    sleep 0.1
  done
}

# xs_start: Xvfb on a display it picks itself (it writes the number), then openbox. A display
# can be lost to a session starting at the same moment, or the window manager fail to come up
# on a loaded machine: the pair is then started again on a new display.
xs_start() {
  rm -f "$XS_DIR/display"
  Xvfb -displayfd 5 -screen 0 "${XS_SCREEN:-1024x768x24}" -nolisten tcp 5>"$XS_DIR/display" 2>"$XS_DIR/xvfb.log" &
  XS_PIDS=($!)
  wait_for 60 test -s "$XS_DIR/display" || return 1
  export DISPLAY=":$(head -n1 "$XS_DIR/display")"
  wait_for 60 xdpyinfo || return 1
  openbox --sm-disable >"$XS_DIR/openbox.log" 2>&1 &
  XS_PIDS+=($!)
  wait_for 60 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}

for xs_attempt in 1 2 3; do
  xs_start && break
  ((xs_attempt == 3)) && { cat "$XS_DIR/xvfb.log" "$XS_DIR/openbox.log" >&2 2>/dev/null; exit 1; }
  xs_stop
done
