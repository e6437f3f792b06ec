/*
 * Checks the waiting side of Clock on two implementations: FakeClock, whose time moves only when a
 * test advances it, and the steady clock, which really waits. The coroutine woken sleeps on a
 * Runtime and returns the clock's time on waking, so a test can compare it with the instant asked
 * for. With the fake clock, a test first waits until the sleepers are registered and then moves
 * the time.
 */
#include "jvr_engine/rt/clock.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "fakes/fake_clock.hpp"
#include "jvr_engine/rt/runtime.hpp"

namespace {

using namespace std::chrono_literals;
using jvr_engine::fakes::FakeClock;
using jvr_engine::rt::Clock;
using jvr_engine::rt::Runtime;

// Holds the clock by reference, so the clock must outlive the wait.
asio::awaitable<Clock::time_point> woken(const Clock& clock, Clock::time_point at) {
  auto sleeping = clock.sleep_until(at);
  // An awaitable can only be moved, so the named one is handed over here.
  co_await std::move(sleeping);
  co_return clock.now();
}

TEST(FakeClock, AWaitEndsOnlyWhenTheTimeIsMovedPastItsInstant) {
  Runtime rt(2);
  FakeClock clock;
  const Clock::time_point start = clock.now();
  std::future<Clock::time_point> woke =
      asio::co_spawn(asio::make_strand(rt.context()), woken(clock, start + 1s), asio::use_future);
  // The coroutine starts on another thread; without this, waits() below could be read before it
  // sleeps. The 30s are real time and only bound a hang.
  ASSERT_TRUE(clock.await_sleepers(1, 30s));

  clock.advance(999ms);
  // Still waiting, with the rest of its second to go.
  EXPECT_EQ(clock.waits(), std::vector<Clock::duration>{1ms});
  clock.advance(1ms);
  ASSERT_EQ(woke.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(woke.get(), start + 1s);
  EXPECT_TRUE(clock.waits().empty());

  // An instant already passed ends the wait at once, without a sleeper.
  EXPECT_EQ(rt.block_on(woken(clock, start)), start + 1s);
}

// The later wait is started first, so the order of waking cannot come from the order of starting.
TEST(FakeClock, WaitsEndInTheOrderOfTheirInstants) {
  Runtime rt(2);
  FakeClock clock;
  const Clock::time_point start = clock.now();
  auto late =
      asio::co_spawn(asio::make_strand(rt.context()), woken(clock, start + 3s), asio::use_future);
  auto early =
      asio::co_spawn(asio::make_strand(rt.context()), woken(clock, start + 2s), asio::use_future);
  ASSERT_TRUE(clock.await_sleepers(2, 30s));
  EXPECT_EQ(clock.waits(), (std::vector<Clock::duration>{2s, 3s}));

  ASSERT_TRUE(clock.advance_to_next());
  ASSERT_EQ(early.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(early.get(), start + 2s);
  // Moving to the first instant took 2s off both waits, leaving 3s - 2s = 1s.
  EXPECT_EQ(clock.waits(), std::vector<Clock::duration>{1s});
  ASSERT_TRUE(clock.advance_to_next());
  EXPECT_EQ(late.get(), start + 3s);
  // With no sleeper left there is no instant to move to.
  EXPECT_FALSE(clock.advance_to_next());
}

// Cancelled by its coroutine's slot (here by losing a race), a wait ends at once and leaves no
// sleeper behind.
TEST(Clock, ACancelledWaitEndsAtOnce) {
  Runtime rt(2);
  FakeClock fake;
  const std::shared_ptr<const Clock> steady = jvr_engine::rt::steady_clock();
  const Clock* clocks[] = {&fake, steady.get()};
  for (const Clock* clock : clocks) {
    SCOPED_TRACE(clock == &fake ? "fake" : "steady");
    const auto far = clock->now() + 24h;
    // The wait lies 24 hours ahead and the fake clock is never advanced, so only cancellation
    // after 10ms can end it. A false result means the timeout won.
    EXPECT_FALSE(rt.block_on(jvr_engine::rt::with_timeout(clock->sleep_until(far), 10ms)));
  }
  EXPECT_TRUE(fake.waits().empty());
}

TEST(Clock, TheSteadyClockIsTheSystemsAndWaitsForReal) {
  Runtime rt(2);
  const std::shared_ptr<const Clock> clock = jvr_engine::rt::steady_clock();
  const auto before = std::chrono::steady_clock::now();
  const Clock::time_point at = clock->now() + 20ms;
  // The clock was read after before, so its reading, at less 20ms, cannot be earlier.
  EXPECT_GE(at - 20ms, before);
  EXPECT_EQ(clock->steady(at), at);
  EXPECT_GE(rt.block_on(woken(*clock, at)), at);
}

}  // namespace
