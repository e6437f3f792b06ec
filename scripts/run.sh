#!/usr/bin/env bash
# Installs what is missing, builds the release build and runs skerrydownloadmanager-cli with the
# arguments given, e.g.: scripts/run.sh get https://example.com/file.iso -o ~/Downloads
# The build's own output goes to standard error, so that the command's output stays its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" >&2
dir="$root/build/release"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" --parallel "$(nproc)" \
  --target skerrydownloadmanager skerrydownloadmanager-cli skerrydownloadmanager-pac >&2
exec "$dir/bin/skerrydownloadmanager-cli" "$@"
