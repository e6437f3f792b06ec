#!/usr/bin/env bash
# Installs what is missing, builds the release build and runs skerrydownloadmanager-cli with the
# arguments given, e.g.: scripts/run.sh get https://example.com/file.iso -o ~/Downloads
# The build's own output goes to standard error, so that the command's output stays its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" release \
  skerrydownloadmanager skerrydownloadmanager-cli skerrydownloadmanager-pac >&2
exec "$root/build/release/bin/skerrydownloadmanager-cli" "$@"
