// The download limit's sliding count.
#include "skerrydownloadmanager/quota/quota.hpp"

#include <gtest/gtest.h>

namespace {

namespace quota = skerrydownloadmanager::quota;
using namespace std::chrono_literals;

struct Window : ::testing::Test {
  quota::Clock::time_point t0 = quota::Clock::now();
  quota::Quota q;
};

TEST_F(Window, SamplesLeaveAtExactlyTheWindowsAgeInWholeSeconds) {
  EXPECT_EQ(q.used(t0, 3600s), 0u);
  q.add(t0, 100);
  q.add(t0 + 999ms, 50);  // under a second old: the same sample
  q.add(t0 + 1s, 10);
  EXPECT_EQ(q.used(t0 + 3599900ms, 3600s), 160u) << "3,599.9 s old stays";
  EXPECT_EQ(q.used(t0 + 3600s, 3600s), 10u) << "3,600 s old leaves";
  EXPECT_EQ(q.used(t0 + 3601s, 3600s), 0u);
}

TEST_F(Window, ASampleInTheFutureStopsTheDropping) {
  q.add(t0 + 10s, 5);
  q.add(t0 + 20s, 7);
  // Bytes of a clock that went back join the newest sample.
  q.add(t0 + 5s, 1);
  EXPECT_EQ(q.used(t0, 1s), 13u);
}

TEST_F(Window, RoomComesWhenEnoughOldBytesLeave) {
  q.add(t0, 600);
  q.add(t0 + 10s, 300);
  q.add(t0 + 20s, 300);
  const auto now = t0 + 30s;
  ASSERT_EQ(q.used(now, 3600s), 1200u);
  EXPECT_EQ(q.room_at(now, 3600s, 1000), t0 + 3600s);
  EXPECT_EQ(q.room_at(now, 3600s, 601), t0 + 3600s);
  EXPECT_EQ(q.room_at(now, 3600s, 600), t0 + 10s + 3600s);
  EXPECT_EQ(q.room_at(now, 3600s, 5000), now) << "below the limit already";
  EXPECT_EQ(q.room_at(now, 3600s, 0), now) << "no sample brings the sum below 0";
}

TEST(Limit, ZeroSettingsCountAsOne) {
  EXPECT_EQ(quota::limit_of(0, 0).bytes, 1048576u);
  EXPECT_EQ(quota::limit_of(0, 0).window, 3600s);
  EXPECT_EQ(quota::limit_of(500, 24).bytes, 500u * 1048576);
  EXPECT_EQ(quota::limit_of(500, 24).window, 24h);
}

TEST(Limit, NoticeTimes) {
  skerrydownloadmanager::clock::LocalTime at;
  at.seconds_of_day = 15 * 3600 + 5 * 60;
  EXPECT_EQ(quota::clock_text(at, true), "3:05 PM");
  EXPECT_EQ(quota::clock_text(at, false), "15:05");
  at.seconds_of_day = 7 * 60;
  EXPECT_EQ(quota::clock_text(at, true), "12:07 AM");
  EXPECT_EQ(quota::clock_text(at, false), "00:07");
}

}  // namespace
