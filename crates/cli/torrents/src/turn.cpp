/*
 * Names phases and turns one reading into a verdict, where the order of the checks decides between
 * outcomes that hold at once.
 */
#include "jvr_cli/torrents/turn.hpp"

namespace jvr_cli {

std::string_view phase_name(jvr_torrent::Phase phase) {
  using jvr_torrent::Phase;
  switch (phase) {
    case Phase::Checking:
      return "Checking";
    case Phase::Downloading:
      return "Downloading";
    case Phase::Finished:
      return "Finished";
    case Phase::Paused:
      return "Paused";
    case Phase::Error:
      return "Error";
  }
  return "Error";
}

Turn judge(const jvr_torrent::Stats& stats, std::uint64_t elapsed,
           std::optional<std::uint64_t> limit) {
  using jvr_torrent::Phase;
  // First, so that a torrent that finishes just as its limit is reached counts as done.
  if (stats.phase == Phase::Finished) return {Turn::Done{}};
  if (stats.error) return {Turn::Failed{*stats.error}};
  if (stats.phase == Phase::Error || stats.phase == Phase::Paused) {
    return {Turn::Failed{"the torrent stopped before it was complete (phase " +
                         std::string(phase_name(stats.phase)) + ")"}};
  }
  // Gives the time that really passed: a limit of 3 first seen at 4 s reports 4.
  if (limit && elapsed >= *limit) return {Turn::Stopped{elapsed}};
  return {Turn::Goes{}};
}

}  // namespace jvr_cli
