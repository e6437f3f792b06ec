#!/usr/bin/env bash
# The gallery's "fonts" and "text" pages under Xvfb: their pictures against the checked-in
# references, and the font and fit-audit lines they log.
# Usage: pages_test.sh GALLERY REFERENCE_DIR X_SESSION_SCRIPT [--update]
set -u
GALLERY=$1
REFS=$2
source "$3"
UPDATE=${4:-}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"; xs_cleanup' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# shot NAME ARGS...: shows a page, waits until it says it is drawn, takes the window's picture.
shot() {
  local name=$1
  shift
  coproc GAL { exec env "${SHOT_ENV[@]}" "$GALLERY" --hold "$@" 2>"$WORK/$name.log"; }
  local line=""
  read -r -t 180 line <&"${GAL[0]}"
  if [[ $line != ready ]]; then
    fail "$name: the gallery did not get ready"
    cat "$WORK/$name.log" >&2
    kill -TERM "$GAL_PID" 2>/dev/null
    return
  fi
  local win
  win=$(xdotool search --name "^text gallery$" | head -1)
  import -window "$win" "$WORK/$name.png"
  kill -TERM "$GAL_PID"
  wait "$GAL_PID" || fail "$name: the gallery exited with $?"
}

# Matches when at most 0.5% of the pixels differ by more than a quarter of the range.
match() {
  local name=$1
  if [[ $UPDATE == --update ]]; then
    cp "$WORK/$name.png" "$REFS/$name.png"
    return
  fi
  local diff limit
  limit=$(identify -format '%[fx:int(w*h/200)]' "$REFS/$name.png")
  diff=$(compare -metric AE -fuzz 25% "$REFS/$name.png" "$WORK/$name.png" null: 2>&1)
  if ! [[ $diff =~ ^[0-9]+$ ]] || ((diff > limit)); then
    fail "$name: $diff pixels differ from the reference"
    cp "$WORK/$name.png" "/tmp/pages-test-$name.png"
  fi
}

SHOT_ENV=(WINDIR_UNSET=1)
unset WINDIR
for args in "fonts --page fonts" "fonts-dark --page fonts --dark" "text --page text" \
            "text-dark --page text --dark" "text-rtl --page text --rtl"; do
  set -- $args
  name=$1
  shift
  shot "$name" "$@"
  match "$name"
done
SHOT_ENV=(JVR_ZOOM=1.5)
for page in fonts text; do
  shot "$page-zoom" --page "$page"
  match "$page-zoom"
done

# A font file that is not a font is reported once and the family falls back.
mkdir -p "$WORK/w/Fonts"
printf 'not a font' >"$WORK/w/Fonts/tahoma.ttf"
SHOT_ENV=(WINDIR="$WORK/w")
shot bad-tahoma --page fonts --frames 5
count=$(grep -c "fonts: $WORK/w/Fonts/tahoma.ttf is not a TrueType or OpenType font, passed over" \
  "$WORK/bad-tahoma.log")
((count == 1)) || fail "the bad font file was reported $count times"

# With no Windows fonts at all, CJK comes from the system's fonts, and a character no font
# has is said to be missing.
mkdir -p "$WORK/empty/Fonts"
SHOT_ENV=(WINDIR="$WORK/empty")
shot empty --page fonts
grep -Eq "fonts: U\+65E5 from the system's Noto Sans CJK .* \([0-9]+ ms\)" "$WORK/empty.log" ||
  fail "U+65E5 was not found among the system's fonts"
grep -q "fonts: no font on this system has U+10FFFD" "$WORK/empty.log" ||
  fail "U+10FFFD was not reported missing"

# The overflowing label of the text page is audited once over its frames.
SHOT_ENV=(JVR_FIT_AUDIT="$WORK/fit.log")
shot audit --page text --frames 10
lines=$(grep -Ec $'^en\t-?[0-9]+\\.\\.[0-9]+ in [0-9]+\\.\\.[0-9]+\t' "$WORK/fit.log")
((lines == 1)) || fail "the fit audit wrote $lines overflow lines"

((failed == 0)) && echo "PASS"
exit $failed
