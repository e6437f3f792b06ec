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
xs_cleanup() {
  local pid
  for pid in "${XS_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${XS_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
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

# Xvfb picks a free display itself and writes its number.
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$XS_DIR/display" 2>"$XS_DIR/xvfb.log" &
XS_PIDS+=($!)
wait_for 30 test -s "$XS_DIR/display" || { cat "$XS_DIR/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$XS_DIR/display")"
wait_for 30 xdpyinfo || exit 1

openbox --sm-disable >"$XS_DIR/openbox.log" 2>&1 &
XS_PIDS+=($!)
wait_for 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || exit 1
