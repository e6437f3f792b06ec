#!/usr/bin/env bash
# The toolkit host under Xvfb, Mesa and openbox, driven with xdotool and seen with xwininfo.
# usage: demo_test.sh TK_DEMO XDND_DRAG
set -u
DEMO=$1
DRAG=${2:-}
. "$(dirname "$0")/x_session.sh" || exit 1

fail() {
  echo "FAIL: $*" >&2
  echo "--- demo output (tail)" >&2
  tail -n 40 "$XS_DIR/out" >&2
  echo "--- demo errors" >&2
  cat "$XS_DIR/err" >&2
  exit 1
}
count() { grep -c -- "$1" "$XS_DIR/out"; }
more_than() { (($(count "$1") > $2)); }
window() { xdotool search --name "$1" 2>/dev/null | head -n1 | grep .; }
focus_is() { [ "$(xdotool getwindowfocus)" = "$1" ]; }
gone() { ! xwininfo -id "$1"; }
unmapped() { xwininfo -id "$1" | grep -q "Map State: IsUnMapped"; }

# The impossible OpenGL version: run fails and the demo says why.
"$DEMO" --gl 99.0 </dev/null >"$XS_DIR/gl.out" 2>"$XS_DIR/gl.err"
rc=$?
[ "$rc" = 3 ] || fail "an impossible GL version exited $rc, not 3: $(cat "$XS_DIR/gl.err")"
grep -q "could not make an OpenGL 99.0 context" "$XS_DIR/gl.err" || fail "no reason given: $(cat "$XS_DIR/gl.err")"
echo "ok: impossible GL version fails with exit 3"

mkfifo "$XS_DIR/in"
"$DEMO" <"$XS_DIR/in" >"$XS_DIR/out" 2>"$XS_DIR/err" &
DEMO_PID=$!
XS_PIDS=("$DEMO_PID" "${XS_PIDS[@]}")
exec 7>"$XS_DIR/in"

wait_for 30 window '^tk-demo$' || fail "no root window"
wait_for 30 window '^tk-demo child$' || fail "no child window"
wait_for 30 window '^tk-demo popup$' || fail "no popup window"
ROOT=$(window '^tk-demo$')
CHILD=$(window '^tk-demo child$')
POPUP=$(window '^tk-demo popup$')
wait_for 20 grep -q "^gl " "$XS_DIR/out" || fail "no OpenGL report"
echo "ok: xdotool finds the three windows"
wait_for 20 grep -q "^texture ready" "$XS_DIR/out" || fail "an image handed in from a thread never became a texture"
echo "ok: an image from another thread becomes a texture"

xdotool windowactivate --sync "$ROOT" >/dev/null 2>&1
wait_for 20 focus_is "$ROOT" || fail "the root never got the focus"

# A click reaches its own viewport and no other.
for target in root:"$ROOT" popup:"$POPUP" child:"$CHILD"; do
  name=${target%%:*}
  win=${target#*:}
  before_root=$(count "^click root") before_child=$(count "^click child") before_popup=$(count "^click popup")
  declare -A before=([root]=$before_root [child]=$before_child [popup]=$before_popup)
  # A click into an unfocused window may go to the window manager's focus click.
  if [ "$name" = child ]; then
    xdotool windowactivate --sync "$CHILD" >/dev/null 2>&1
    wait_for 20 focus_is "$CHILD" || fail "the child never got the focus"
  fi
  # A starved window manager may sit on a click it grabbed; such a click is tried again,
  # and the others' counts below still show where every click went.
  for attempt in 1 2 3; do
    xdotool mousemove --window "$win" 60 40 click 1
    wait_for 10 more_than "^click $name" "${before[$name]}" && break
    ((attempt < 3)) || fail "a click in $name did not reach it"
    echo "note: the click in $name is tried again"
  done
  for other in root child popup; do
    [ "$other" = "$name" ] && continue
    [ "$(count "^click $other")" = "${before[$other]}" ] || fail "a click in $name reached $other"
  done
  if [ "$name" = popup ]; then
    focus_is "$ROOT" || fail "the popup took the focus from its owner"
  fi
  echo "ok: a click in $name reaches only $name"
done

# Not shown any more: the child's window is gone, the popup's unmapped and kept.
echo hide >&7
wait_for 20 gone "$CHILD" || fail "the child window is still there"
wait_for 20 unmapped "$POPUP" || fail "the popup window is still mapped"
echo "ok: a viewport no longer shown is closed, a popup one unmapped"

# Idle: nothing moves, so no frames run. The first second lets the hide's own
# focus and map events pass.
sleep 1
frames=$(count "^frame ")
sleep 2
[ "$(count "^frame ")" = "$frames" ] || fail "frames ran while idle"
echo "ok: no frame while idle"

# Another thread's repaint handle wakes the loop.
echo wake >&7
wait_for 20 more_than "^wake latency" 0 || fail "a repaint handle did not wake the loop"
echo "ok: a repaint handle wakes the loop"

# The popup comes back from the pool as the same window.
echo show >&7
wait_for 20 sh -c "xwininfo -id $POPUP | grep -q 'Map State: IsViewable'" || fail "the pooled popup was not shown again"
echo "ok: the popup window is reused"

# Ctrl+V asks the clipboard reader; its answer arrives as one paste event.
if command -v xclip >/dev/null; then
  printf '%s' 'https://127.0.0.1:8000/a.zip' | xclip -quiet -selection clipboard 2>/dev/null &
  XS_PIDS=("$!" "${XS_PIDS[@]}")
  wait_for 20 sh -c 'xclip -o -selection clipboard | grep -q a.zip' || fail "xclip did not take the clipboard"
  xdotool windowactivate --sync "$ROOT" >/dev/null 2>&1
  wait_for 20 focus_is "$ROOT" || fail "the root never got the focus back"
  xdotool key ctrl+v
  wait_for 20 more_than '\[paste "https://127.0.0.1:8000/a.zip"\]' 0 || fail "ctrl+v gave no paste event"
  echo wake >&7
  wait_for 20 more_than "^wake latency" 1 || fail "the demo did not run a later frame"
  [ "$(count '\[paste ')" = 1 ] || fail "one ctrl+v gave more than one paste event"
  echo "ok: ctrl+v pastes the clipboard's text once"
fi

# Our own drop target: a URI list's links reach the window as drop events; a bare host name
# is refused.
if [ -n "$DRAG" ]; then
  out=$("$DRAG" "$ROOT" 'text/uri-list=https://a/x' 'text/plain=https://a/x ftp://b/y' 2>&1)
  [ "$out" = $'enter accepted\ndrop accepted' ] || fail "the drag was answered: $out"
  wait_for 20 more_than '\[drop "https://a/x"\]' 0 || fail "the dropped link gave no drop event"
  out=$("$DRAG" "$ROOT" 'text/plain=example.com' 2>&1)
  [ "$out" = $'enter refused\ndrop refused' ] || fail "a host name was answered: $out"
  [ "$(count '\[drop ')" = 1 ] || fail "drops other than the one link arrived"
  echo "ok: links dropped on a window arrive as drop events"
fi

echo close >&7
exec 7>&-
end=$((SECONDS + 30))
while kill -0 "$DEMO_PID" 2>/dev/null; do
  ((SECONDS < end)) || fail "the demo did not end after its root closed"
  sleep 0.1
done
wait "$DEMO_PID"
rc=$?
[ "$rc" = 0 ] || fail "the demo ended with $rc"
grep -q "^ended" "$XS_DIR/out" || fail "the demo did not end cleanly"
echo "ok: the root closes, and a repaint after the end is harmless"
