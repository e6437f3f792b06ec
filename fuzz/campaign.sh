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
    helper_choice | nm_message | video_info | mcp_request | helper_release | playlist_lines) shared=json ;;
  hls_media | hls_master) shared=m3u8 ;;
  *) shared= ;;
esac
dict=()
if [[ -f $here/$reader/$reader.dict ]]; then
  dict=(-dict="$here/$reader/$reader.dict")
elif [[ -n $shared ]]; then
  dict=(-dict="$here/dicts/$shared.dict")
fi
# Inputs a little longer than the most the program's reader of them takes, so that a campaign
# reaches its limits: a request head of 16 KiB with its body, a native frame of 1 MiB, a channel
# line of 2 MiB, a feed of 5 MiB, a playlist's text of 16 MiB, a torrent upload of 10 MiB,
# yt-dlp's description of 8 MiB, a debrid service's answer of 16 MiB, a PAC script of 32 MiB.
# Others take 1 MiB, among them the archives and 7-Zip's output, which have no bound of their own.
case $reader in
  http_server | remote | cnl | nm_frame | nm_message) max_len=1100000 ;;
  command) max_len=2200000 ;;
  hls_media | hls_master | debrid_answer) max_len=17000000 ;;
  feed | rss_file) max_len=5300000 ;;
  video_info) max_len=8500000 ;;
  torrent) max_len=10600000 ;;
  pac_script) max_len=33600000 ;;
  tar | seven_zip) max_len=1048576 ;;
  *) max_len=1048576 ;;
esac
cd "$work"
exec "$build/fuzz/fuzz_$reader" -max_total_time="$seconds" -max_len="$max_len" -timeout=5 \
  -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/findings/" "${dict[@]}" "$@" \
  "$work/corpus" "$here/$reader/corpus" >"$work/log" 2>&1
