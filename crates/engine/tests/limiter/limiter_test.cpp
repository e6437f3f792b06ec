/*
 * Drives the limiter with a clock that moves only when a test says so, which lets waits be
 * compared exactly without sleeping. A take either passes at once or returns a Wait, and left
 * turns that Wait into the time still to go at the current rate. The expected numbers treat bytes
 * as a debt that the passing time pays off.
 */
#include "jvr_engine/limiter/limiter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>

namespace {

using namespace std::chrono_literals;
using jvr_engine::limiter::Clock;
using jvr_engine::limiter::Limiter;
using jvr_engine::limiter::Wait;

// The function from now() keeps a pointer to this object, so the clock must outlive each limiter
// built from it.
class SteppedClock {
 public:
  void advance(Clock::duration d) { offset_ += d.count(); }
  Limiter::Now now() {
    return [this] { return start_ + Clock::duration(offset_.load()); };
  }

 private:
  const Clock::time_point start_ = Clock::now();
  std::atomic<Clock::duration::rep> offset_{0};
};

// No wait becomes -1, so comparing it with an expected time fails instead of reading an empty
// optional.
double seconds(std::optional<Clock::duration> d) {
  return d ? std::chrono::duration<double>(*d).count() : -1.0;
}

class LimiterAccounting : public ::testing::Test {
 protected:
  SteppedClock clock;
  // Declared after clock because it is built from it and must be destroyed first.
  Limiter limiter{clock.now()};
};

TEST_F(LimiterAccounting, AFreshBucketIsEmptySoTheFirstPieceWaits) {
  limiter.set(100'000);
  const std::optional<Wait> wait = limiter.take(256 * 1024);
  ASSERT_TRUE(wait);
  EXPECT_EQ(*wait, (Wait{262'144.0, 0}));
  EXPECT_NEAR(seconds(limiter.left(*wait)), 2.62144, 1e-6);
  clock.advance(1s);
  EXPECT_NEAR(seconds(limiter.left(*wait)), 1.62144, 1e-6);
  clock.advance(2s);
  EXPECT_EQ(limiter.left(*wait), std::nullopt);
  // Supply beyond the debt stays in the bucket.
  EXPECT_EQ(limiter.take(30'000), std::nullopt);
  // Three seconds supplied 300,000 bytes: 262,144 paid the debt and 30,000 the last take, so only
  // 7,856 remain.
  EXPECT_TRUE(limiter.take(10'000));
}

TEST_F(LimiterAccounting, WithoutALimitBytesAreOnlyCounted) {
  for (std::optional<std::uint64_t> off :
       {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>(0)}) {
    limiter.set(off);
    EXPECT_EQ(limiter.get(), 0u);
    EXPECT_EQ(limiter.take(1 << 30), std::nullopt);
  }
  EXPECT_EQ(limiter.taken(), 2ull << 30);
  limiter.refund(1 << 30);
  EXPECT_EQ(limiter.taken(), 1ull << 30);
  // Refunding more than was taken stops at zero; an unsigned count would otherwise wrap.
  limiter.refund(3ull << 30);
  EXPECT_EQ(limiter.taken(), 0u);
}

TEST_F(LimiterAccounting, APauseLetsAtMostOneSecondOfDataThrough) {
  limiter.set(1000);
  clock.advance(5s);
  // Five seconds would earn 5000 bytes, but the bucket keeps 1000. This take empties it, so the
  // next byte waits 1/1000 s.
  EXPECT_EQ(limiter.take(1000), std::nullopt);
  const std::optional<Wait> wait = limiter.take(1);
  ASSERT_TRUE(wait);
  EXPECT_NEAR(seconds(limiter.left(*wait)), 0.001, 1e-9);
}

TEST_F(LimiterAccounting, SwitchingTheLimitOffForgivesEveryDebt) {
  limiter.set(1000);
  const std::optional<Wait> wait = limiter.take(5000);
  ASSERT_TRUE(wait);
  limiter.set(std::nullopt);
  EXPECT_EQ(limiter.left(*wait), std::nullopt);
  clock.advance(10s);
  limiter.set(1000);
  // The old debt stays forgiven, and the time without a limit earned nothing.
  EXPECT_EQ(limiter.left(*wait), std::nullopt);
  const std::optional<Wait> next = limiter.take(1);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->generation, 1u);
  EXPECT_NEAR(seconds(limiter.left(*next)), 0.001, 1e-9);
}

TEST_F(LimiterAccounting, ANewRateKeepsTheTargetAndPaysPastTimeAtTheOldRate) {
  limiter.set(1000);
  const std::optional<Wait> wait = limiter.take(3000);
  ASSERT_TRUE(wait);
  EXPECT_NEAR(seconds(limiter.left(*wait)), 3.0, 1e-9);
  clock.advance(1s);
  limiter.set(2000);
  // One second paid 1000 of 3000 at the old rate; the other 2000 take 1 s at the new one.
  EXPECT_NEAR(seconds(limiter.left(*wait)), 1.0, 1e-9);
  limiter.set(2000);
  EXPECT_NEAR(seconds(limiter.left(*wait)), 1.0, 1e-9);
  clock.advance(500ms);
  EXPECT_NEAR(seconds(limiter.left(*wait)), 0.5, 1e-9);
}

TEST_F(LimiterAccounting, RefundsPayDebtsOnlyUnderALimit) {
  limiter.set(1000);
  ASSERT_TRUE(limiter.take(3000));
  limiter.refund(2000);
  const std::optional<Wait> wait = limiter.take(500);
  ASSERT_TRUE(wait);
  // 3000 taken, less 2000 refunded, plus 500.
  EXPECT_DOUBLE_EQ(wait->target, 1500.0);
  EXPECT_EQ(limiter.taken(), 1500u);

  Limiter unlimited(clock.now());
  unlimited.refund(5000);
  unlimited.set(1000);
  EXPECT_TRUE(unlimited.take(1));
}

TEST_F(LimiterAccounting, AClockThatGoesBackGivesNothing) {
  limiter.set(1000);
  const std::optional<Wait> wait = limiter.take(2000);
  ASSERT_TRUE(wait);
  clock.advance(-5s);
  EXPECT_NEAR(seconds(limiter.left(*wait)), 2.0, 1e-9);
  clock.advance(1s);
  // Time counts again from the earlier reading, not from the latest one ever seen.
  EXPECT_NEAR(seconds(limiter.left(*wait)), 1.0, 1e-9);
}

TEST_F(LimiterAccounting, HugeDebtsAreWaitedForInSlices) {
  limiter.set(1);
  const std::optional<Wait> wait = limiter.take(1ull << 60);
  ASSERT_TRUE(wait);
  const std::optional<Clock::duration> left = limiter.left(*wait);
  ASSERT_TRUE(left);
  // The full wait of 2^60 seconds would overflow a 64-bit nanosecond count.
  EXPECT_EQ(*left, std::chrono::hours(1));
}

}  // namespace
