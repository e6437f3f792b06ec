#!/bin/sh
# Runs one test program with a home, XDG folders and temporary folder of its own, removed
# afterwards. Whatever a test starts then never writes into the user's home, and no test depends
# on where the checkout lies: a checkout under /tmp is not a copy "in a temporary folder" to the
# program under test, whose temporary folder is this one's.
own=$(mktemp -d "${TMPDIR:-/tmp}/jvr-test.XXXXXX") || exit 125
mkdir -p "$own/home/.config" "$own/home/.local/share" "$own/home/.local/state" \
  "$own/home/.cache" "$own/tmp" || exit 125
export HOME="$own/home" TMPDIR="$own/tmp" TMP="$own/tmp" TEMP="$own/tmp"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_STATE_HOME="$HOME/.local/state" XDG_CACHE_HOME="$HOME/.cache"
"$@"
status=$?
rm -rf "$own"
exit "$status"
