#!/usr/bin/env bash
# Runs one fuzz target of build/fuzz for a time: campaign.sh <reader> <seconds> [libFuzzer flags]
# The growing corpus and any finding stay in $FUZZ_WORK/<reader> (default /tmp/jvr-fuzz), the
# checked-in corpus seeds it; the log ends with libFuzzer's final figures.
set -euo pipefail
reader=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
build=${FUZZ_BUILD:-$here/../build/fuzz}
work=${FUZZ_WORK:-/tmp/jvr-fuzz}/$reader
mkdir -p "$work/corpus" "$work/findings"
# A reader's own dictionary, or the one of the format it shares with other readers.
case $reader in
  json | list_file | resume_state | command | endpoint | settings | rss_file | devices | \
    helper_choice | nm_message | video_info) shared=json ;;
  hls_media | hls_master) shared=m3u8 ;;
  *) shared= ;;
esac
dict=()
if [[ -f $here/$reader/$reader.dict ]]; then
  dict=(-dict="$here/$reader/$reader.dict")
elif [[ -n $shared ]]; then
  dict=(-dict="$here/dicts/$shared.dict")
fi
cd "$work"
exec "$build/fuzz/fuzz_$reader" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/findings/" "${dict[@]}" "$@" \
  "$work/corpus" "$here/$reader/corpus" >"$work/log" 2>&1
