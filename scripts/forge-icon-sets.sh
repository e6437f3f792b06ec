#!/usr/bin/env bash
# Draws the "metro", "luna", "aero" and "aqua" icon sets into assets/icons/sets from the masters
# in assets/icons/masters. Usage: scripts/forge-icon-sets.sh BUILD_DIR (with icon-forge built).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: $0 BUILD_DIR}"
for look in metro luna aero aqua; do rm -rf "$root/assets/icons/sets/$look"; done
"$build/crates/kit/icons/icon-forge" "$root/assets/icons/masters" "$root/assets/icons/sets"
