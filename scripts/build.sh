#!/usr/bin/env bash
# Installs what is missing and builds every target of a flavour, or the targets named after it.
# Usage: scripts/build.sh [release|asan] [target...]
# JVR_DEBUG_LEVEL sets the debug information: the sanitizer build has line tables (1), which is
# all its reports read, the release build the full -g; JVR_DEBUG_LEVEL=full gives -g to either.
# CMAKE_BUILD_PARALLEL_LEVEL caps the jobs, for a machine shared with other builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavor=${1:-release}
shift || true
bash "$root/scripts/install-deps.sh"
case "${JVR_DEBUG_LEVEL:-}" in
  full) g=-g ;;
  "") if [ "$flavor" = asan ]; then g=-g1; else g=-g; fi ;;
  *) g="-g$JVR_DEBUG_LEVEL" ;;
esac
case "$flavor" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 $g -DNDEBUG") ;;
  # The benchmarks are measured in the release flavour only.
  asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DJVR_SANITIZE=ON -DJVR_TEST_HOOKS=ON -DJVR_BENCH=OFF
               "-DCMAKE_CXX_FLAGS_DEBUG=$g") ;;
  *) echo "unknown build flavor: $flavor" >&2; exit 2 ;;
esac
dir="$root/build/$flavor"
# The layout check reads the code model of CMake's file API; asked for before the first
# configure, it is there after it.
mkdir -p "$dir/.cmake/api/v1/query" && : >"$dir/.cmake/api/v1/query/codemodel-v2"
cmake -S "$root" -B "$dir" -G Ninja -DJVR_UNITY=ON "${flags[@]}" >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
