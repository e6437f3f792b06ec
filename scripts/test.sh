#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer build and runs every test.
# Usage: scripts/test.sh [--built]  (--built: run the tests of the sanitizer build as it stands)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ "${1:-}" = --built ] || bash "$root/scripts/build.sh" asan
cd "$root/build/asan"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# ctest's own CTEST_PARALLEL_LEVEL, when set, says how many tests run at once.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
ctest --output-on-failure --timeout 300
