/*
 * Checks how Pace adds up the time a transfer was held up and takes it off the elapsed time. All
 * times are offsets from pace.start, so no test sleeps.
 */
#include "download/transfer/pace.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>

#include "jvr_engine/download/shared.hpp"

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;

std::optional<Pace::Clock::time_point> last_wait(Shared& shared) {
  return shared.last_wait();
}

TEST(Pace, OnlyHoldUpsOf50MsOrMoreMarkTheRunsLastWait) {
  Shared shared(*url::Url::parse("https://files.example/a.bin"));
  Pace pace;
  // Counted in waited, but too short to mark the run.
  pace.hold_up(shared, 49ms, pace.start + 49ms);
  EXPECT_EQ(pace.waited, 49ms);
  EXPECT_EQ(last_wait(shared), std::nullopt);

  // Exactly 50 ms is enough. waited becomes 49 + 50 = 99 ms, and the mark takes the time passed
  // in.
  pace.hold_up(shared, 50ms, pace.start + 99ms);
  EXPECT_EQ(pace.waited, 99ms);
  EXPECT_EQ(last_wait(shared), pace.start + 99ms);
}

TEST(Pace, NetworkTimeIsTheElapsedTimeLessTheHoldUps) {
  Shared shared(*url::Url::parse("https://files.example/a.bin"));
  Pace pace;
  const auto start = pace.start;
  pace.hold_up(shared, 300ms, start + 300ms);
  // 1000 ms elapsed less 300 ms held up leaves 700 ms. The last check would give 100 - 300 = -200
  // ms and has to stop at zero.
  EXPECT_EQ(pace.on_net(start + 1s), 700ms);
  EXPECT_EQ(pace.on_net(start + 300ms), Pace::Clock::duration::zero());
  // Held up for longer than the request ran: all of it was waiting.
  EXPECT_EQ(pace.on_net(start + 100ms), Pace::Clock::duration::zero());
}

}  // namespace
}  // namespace jvr_engine::download
