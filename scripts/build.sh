#!/usr/bin/env bash
# Installs what is missing and builds. Usage: scripts/build.sh [release|asan]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavor=${1:-release}
bash "$root/scripts/install-deps.sh"
case "$flavor" in
  release) type=RelWithDebInfo; extra=() ;;
  asan) type=Debug; extra=(-DJVR_SANITIZE=ON) ;;
  *) echo "unknown build flavor: $flavor" >&2; exit 2 ;;
esac
dir="$root/build/$flavor"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=$type "${extra[@]}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
