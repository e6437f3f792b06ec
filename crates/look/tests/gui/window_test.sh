#!/usr/bin/env bash
# theme-probe's window under Xvfb: the classic look when the chosen theme is missing, the
# look file's dark mode, a theme file copied in while it runs, and a stand-in desktop portal
# on a private session bus switching to dark.
# usage: window_test.sh THEME_PROBE
set -u
PROBE=$1
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../../../toolkit/tests/gui/x_session.sh" || exit 1
PORTAL="$HERE/../../../platform/tests/stand_in_portal.py"

OUT=
fail() {
  echo "FAIL: $*" >&2
  for f in "$XS_DIR"/probe*.out "$XS_DIR"/probe*.err "$XS_DIR"/portal.out; do
    [ -e "$f" ] && { echo "--- $(basename "$f")" >&2; tail -n 40 "$f" >&2; }
  done
  exit 1
}
window() { xdotool search --name '^theme-probe$' 2>/dev/null | head -n1 | grep .; }
no_window() { ! xdotool search --name '^theme-probe$' >/dev/null 2>&1; }
# One pixel inside the window as #RRGGBB.
pixel() {
  import -window "$1" -crop 1x1+160+120 -depth 8 txt:- 2>/dev/null |
    grep -o '#[0-9A-Fa-f]\{6\}' | head -n1 | tr 'a-f' 'A-F'
}
fill_is() { [ "$(pixel "$1")" = "$2" ]; }
said() { grep -qx -- "$1" "$OUT"; }
frame_is() { xprop -id "$1" _GTK_THEME_VARIANT | grep -q "= \"$2\""; }
listed() { grep -qE "^themes( .*)? $1( |\$)" "$OUT"; }
start_probe() {
  OUT="$XS_DIR/probe$1.out"
  shift
  env "$@" "$PROBE" --window --dark-mode-support >"$OUT" 2>"${OUT%.out}.err" &
  PROBE_PID=$!
  XS_PIDS=("$PROBE_PID" "${XS_PIDS[@]}")
  wait_for 60 window || fail "no window"
  WIN=$(window)
}
stop_probe() {
  kill "$PROBE_PID" 2>/dev/null
  wait "$PROBE_PID" 2>/dev/null
  wait_for 30 no_window || fail "the window stayed"
}

DATA="$XS_DIR/data"
LOOK="$XS_DIR/look.json"
mkdir -p "$DATA"
echo '{"AppsUseLightTheme": 1}' >"$LOOK"

start_probe 1 JVR_DATA_DIR="$DATA" JVR_PERSONALIZE_KEY="$LOOK" JVR_THEME=nope \
  PYWAL_CACHE_DIR="$XS_DIR/wal"
wait_for 30 said "log theme nope: nope: no such theme; the classic look instead" ||
  fail "no word of the missing theme"
wait_for 30 said "theme classic" || fail "the classic theme is not current"
wait_for 30 said "dark 0" || fail "no light start"
wait_for 30 fill_is "$WIN" "#F0F0F0" || fail "the classic fill is $(pixel "$WIN"), not #F0F0F0"
wait_for 30 frame_is "$WIN" light || fail "the frame was not asked to be light"
echo "ok: a missing theme gives the classic look"

echo '{"AppsUseLightTheme": 0}' >"$LOOK.new"
mv "$LOOK.new" "$LOOK"
wait_for 30 said "dark 1" || fail "the look file's dark mode was not followed"
wait_for 30 fill_is "$WIN" "#393939" || fail "the dark fill is $(pixel "$WIN"), not #393939"
wait_for 30 frame_is "$WIN" dark || fail "the frame was not asked to be dark"
echo "ok: the look file turns the window dark"

wait_for 30 grep -q "^themes " "$OUT" || fail "no theme list"
listed night && fail "night listed before it was there"
mkdir -p "$DATA/themes"
printf 'name = "Night"\n' >"$DATA/themes/night.toml"
wait_for 30 listed night || fail "night.toml never joined the list"
echo "ok: a theme file copied in joins the list"
stop_probe

# A private session bus with the stand-in portal; no look file.
dbus-daemon --session --nofork --print-address >"$XS_DIR/bus" 2>&1 &
XS_PIDS=("$!" "${XS_PIDS[@]}")
wait_for 30 test -s "$XS_DIR/bus" || fail "no session bus"
BUS=$(head -n1 "$XS_DIR/bus")
mkfifo "$XS_DIR/portal.in"
DBUS_SESSION_BUS_ADDRESS="$BUS" /usr/bin/python3 "$PORTAL" <"$XS_DIR/portal.in" \
  >"$XS_DIR/portal.out" 2>&1 &
XS_PIDS=("$!" "${XS_PIDS[@]}")
exec 7>"$XS_DIR/portal.in"
wait_for 60 grep -q "^ready" "$XS_DIR/portal.out" || fail "the stand-in portal did not start"

start_probe 2 JVR_DATA_DIR="$DATA" JVR_PERSONALIZE_KEY= DBUS_SESSION_BUS_ADDRESS="$BUS"
wait_for 30 said "dark 0" || fail "no light start from the portal"
wait_for 30 fill_is "$WIN" "#F0F0F0" || fail "the light fill is $(pixel "$WIN"), not #F0F0F0"
echo "color-scheme 1" >&7
wait_for 30 said "dark 1" || fail "the portal's dark scheme was not followed"
wait_for 30 fill_is "$WIN" "#393939" || fail "the dark fill is $(pixel "$WIN"), not #393939"
echo "ok: the portal's colour scheme turns the window dark"
exec 7>&-
stop_probe
