// What torrent-get makes of each reading of a torrent's numbers.
#include "jvr_cli/torrents/turn.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace jvr_cli {
namespace {

using jvr_torrent::Phase;

// Sets the phase and the error alone; the other numbers keep their defaults, so a row shows what
// these two do with the time and the limit.
jvr_torrent::Stats reading(Phase phase, std::optional<std::string> error = std::nullopt) {
  jvr_torrent::Stats stats;
  stats.phase = phase;
  stats.error = std::move(error);
  return stats;
}

TEST(TorrentGetTurn, EndsOnlyWhereTheReadingSaysSo) {
  struct Case {
    const char* what;
    jvr_torrent::Stats stats;
    std::uint64_t elapsed;
    std::optional<std::uint64_t> limit;
    Turn turn;
  };
  // The rows fix which sign wins when several hold. Finished beats both the limit and an error
  // text; an error text beats the limit, so 9 elapsed of 5 still fails with "Is a directory". The
  // limit counts as reached at equality: 4 of 5 goes on, 5 of 5 stops. Stopped carries the time
  // elapsed, not the limit, so 6 of 5 gives 6. A limit of 0 is a real limit, unlike nullopt, which
  // sets none.
  const Case cases[] = {
      {"downloading", reading(Phase::Downloading), 7, std::nullopt, {Turn::Goes{}}},
      {"checking before the limit", reading(Phase::Checking), 4, 5, {Turn::Goes{}}},
      {"the limit reached", reading(Phase::Downloading), 5, 5, {Turn::Stopped{5}}},
      {"the limit passed", reading(Phase::Checking), 6, 5, {Turn::Stopped{6}}},
      {"a limit of 0", reading(Phase::Downloading), 1, 0, {Turn::Stopped{1}}},
      {"finished at the limit", reading(Phase::Finished), 5, 5, {Turn::Done{}}},
      {"finished with a text", reading(Phase::Finished, "late"), 1, std::nullopt, {Turn::Done{}}},
      {"an error text",
       reading(Phase::Downloading, "disk full"),
       1,
       std::nullopt,
       {Turn::Failed{"disk full"}}},
      {"an error text at the limit",
       reading(Phase::Error, "Is a directory"),
       9,
       5,
       {Turn::Failed{"Is a directory"}}},
      {"Error without a text",
       reading(Phase::Error),
       1,
       std::nullopt,
       {Turn::Failed{"the torrent stopped before it was complete (phase Error)"}}},
      {"paused by the engine",
       reading(Phase::Paused),
       1,
       100,
       {Turn::Failed{"the torrent stopped before it was complete (phase Paused)"}}},
  };
  for (const Case& c : cases) {
    // Names the row in a failure's message, since the expectation below is shared.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(judge(c.stats, c.elapsed, c.limit), c.turn);
  }
}

}  // namespace
}  // namespace jvr_cli
