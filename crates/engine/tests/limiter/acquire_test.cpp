#include "jvr_engine/limiter/acquire.hpp"

#include <gtest/gtest.h>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <asio/system_error.hpp>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "jvr_engine/rt/runtime.hpp"

namespace {

using namespace std::chrono_literals;
using jvr_engine::limiter::acquire;
using jvr_engine::limiter::Clock;
using jvr_engine::limiter::Limiter;
using jvr_engine::rt::Runtime;

constexpr std::uint64_t kMiB = 1 << 20;

// Polls for at most 10 s; the tests only wait for something that must happen.
bool eventually(const std::function<bool()>& done) {
  const auto give_up = Clock::now() + 60s;
  while (!done()) {
    if (Clock::now() > give_up) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

asio::awaitable<void> pieces(Limiter& limiter, int count, std::uint64_t piece) {
  for (int i = 0; i < count; ++i)
    co_await acquire(limiter, piece);
}

asio::awaitable<void> raced(Limiter& limiter, std::uint64_t n, std::atomic<int>& timed_out) {
  const bool finished = co_await jvr_engine::rt::with_timeout(acquire(limiter, n), 20ms);
  if (!finished) ++timed_out;
}

// Tasks acquiring from one limiter on a real runtime, with what became of them.
class LimiterAcquire : public ::testing::Test {
 protected:
  ~LimiterAcquire() override {
    // Whatever a failed test left waiting is released before the limiter goes.
    limiter->set(std::nullopt);
    eventually([this] { return done + failed == started; });
  }

  void spawn(asio::awaitable<void> task, asio::cancellation_slot slot = {}) {
    spawn_on(rt.context().get_executor(), std::move(task), slot);
  }
  template <class Executor>
  void spawn_on(const Executor& executor, asio::awaitable<void> task,
                asio::cancellation_slot slot = {}) {
    ++started;
    asio::co_spawn(executor, std::move(task),
                   asio::bind_cancellation_slot(slot, [this](std::exception_ptr e) {
                     if (!e) {
                       ++done;
                       return;
                     }
                     try {
                       std::rethrow_exception(e);
                     } catch (const asio::system_error& error) {
                       if (error.code() == asio::error::operation_aborted) ++aborted;
                     } catch (...) {
                     }
                     ++failed;
                   }));
  }

  // Parked means booked and given time to reach its sleep.
  void wait_until_parked(std::uint64_t bytes) {
    ASSERT_TRUE(eventually([&] { return limiter->taken() == bytes; }));
    std::this_thread::sleep_for(20ms);
  }

  std::atomic<int> clock_reads{0};
  std::shared_ptr<Limiter> limiter = std::make_shared<Limiter>();
  int started = 0;
  std::atomic<int> done{0};
  std::atomic<int> aborted{0};
  std::atomic<int> failed{0};
  std::atomic<int> timed_out{0};
  // Last, so that it stops before anything its tasks use goes away.
  Runtime rt{2};
};

TEST_F(LimiterAcquire, SwitchingTheLimitOffReleasesEveryWaiter) {
  limiter->set(1);
  for (int i = 0; i < 3; ++i)
    spawn(acquire(*limiter, kMiB));
  wait_until_parked(3 * kMiB);
  EXPECT_EQ(done, 0);
  limiter->set(std::nullopt);
  EXPECT_TRUE(eventually([this] { return done == 3; }));
}

TEST_F(LimiterAcquire, ARaisedRateReleasesAWaiter) {
  limiter->set(1);
  spawn(acquire(*limiter, 1000));
  wait_until_parked(1000);
  EXPECT_EQ(done, 0);
  limiter->set(1'000'000'000);
  EXPECT_TRUE(eventually([this] { return done == 1; }));
  EXPECT_EQ(failed, 0);
}

TEST_F(LimiterAcquire, OnlyARealChangeWakesWaiters) {
  // Every wake-up reads the clock again, so the clock shows who woke.
  limiter = std::make_shared<Limiter>([this] {
    ++clock_reads;
    return Clock::now();
  });
  limiter->set(1);
  spawn(acquire(*limiter, kMiB));
  // Made, set, taken from and asked how long: the waiter sleeps.
  const int parked = 4;
  ASSERT_TRUE(eventually([this] { return clock_reads == parked; }));
  limiter->set(1);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(clock_reads, parked);
  limiter->set(2);
  // One read for the change itself, one for the waiter that woke and parked again.
  EXPECT_TRUE(eventually([&] { return clock_reads == parked + 2; }));
  EXPECT_EQ(done, 0);
  limiter->set(std::nullopt);
  EXPECT_TRUE(eventually([this] { return done == 1; }));
}

TEST_F(LimiterAcquire, ARacedWaitEndsWhenTheOtherSideWins) {
  limiter->set(1);
  spawn(raced(*limiter, kMiB, timed_out));
  EXPECT_TRUE(eventually([this] { return timed_out == 1; }));
  // The bytes were received, so they stay booked.
  EXPECT_EQ(limiter->taken(), kMiB);
}

TEST_F(LimiterAcquire, ACancelledWaitThrowsOperationAborted) {
  limiter->set(1);
  asio::cancellation_signal cancel;
  // A signal is not thread-safe: it is emitted on the strand its task runs on, never beside it.
  auto strand = asio::make_strand(rt.context());
  spawn_on(strand, acquire(*limiter, kMiB), cancel.slot());
  spawn(acquire(*limiter, kMiB));
  wait_until_parked(2 * kMiB);
  asio::post(strand, [&cancel] { cancel.emit(asio::cancellation_type::terminal); });
  EXPECT_TRUE(eventually([this] { return aborted == 1; }));
  EXPECT_EQ(done, 0);
  // The cancelled waiter left the list; the other one is still woken.
  limiter->set(std::nullopt);
  EXPECT_TRUE(eventually([this] { return done == 1; }));
}

TEST_F(LimiterAcquire, ManyTasksSurviveRateChangesUnderWay) {
  constexpr int kTasks = 8;
  constexpr int kPieces = 200;
  constexpr std::uint64_t kPiece = 4096;
  limiter->set(10'000'000);
  for (int t = 0; t < kTasks; ++t)
    spawn(pieces(*limiter, kPieces, kPiece));
  const std::uint64_t rates[] = {1, 50'000'000, 0, 1000};
  for (int i = 0; i < 100 && done < kTasks; ++i) {
    limiter->set(rates[i % 4]);
    std::this_thread::sleep_for(1ms);
  }
  limiter->set(std::nullopt);
  EXPECT_TRUE(eventually([this] { return done == kTasks; }));
  EXPECT_EQ(limiter->taken(), kTasks * kPieces * kPiece);
}

}  // namespace
