#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer build and runs every test.
# Usage: scripts/test.sh [--built]  (--built: run the tests of the sanitizer build as it stands)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ "${1:-}" = --built ] || bash "$root/scripts/build.sh" asan
cd "$root/build/asan"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# ctest's own CTEST_PARALLEL_LEVEL, when set, says how many tests run at once. Many checks wait
# on the programs and servers they start more than they compute: two more than the cores keeps
# the cores busy.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(($(nproc) + 2))}

# No test may leave anything in the user's home: it is listed before the run and after it.
listing() { find "$HOME" -xdev 2>/dev/null | LC_ALL=C sort; }
before=$(mktemp)
trap 'rm -f "$before"' EXIT
listing >"$before"
status=0
ctest --output-on-failure --timeout 300 || status=$?
left=$(listing | LC_ALL=C comm -13 "$before" -)
if [ -n "$left" ]; then
  echo "the tests left files in $HOME:"
  printf '%s\n' "$left" | head -n 50
  status=1
fi
exit "$status"
