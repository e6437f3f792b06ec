#include "skerrydownloadmanager/renderer/first_frame.hpp"

#include <gtest/gtest.h>

namespace {

namespace r = skerrydownloadmanager::renderer;
using namespace std::chrono_literals;

TEST(FirstFrameClock, CountsOnlyTimeOutsideOwnWork) {
  const auto t0 = std::chrono::steady_clock::time_point{} + 1000s;
  r::FirstFrameClock clock(t0);
  EXPECT_EQ(clock.counted(t0 + 2s), 2s);
  // Building the application object takes 5 s of a 12 s first frame.
  clock.own_work_begin(t0 + 2s);
  clock.own_work_begin(t0 + 3s);  // nested begin counts nothing more
  EXPECT_EQ(clock.counted(t0 + 6s), 2s);
  clock.own_work_end(t0 + 7s);
  clock.own_work_end(t0 + 8s);  // a second end does not restart the span
  EXPECT_EQ(clock.counted(t0 + 12s), 7s);
  EXPECT_LT(clock.counted(t0 + 12s), r::kFirstFrameLimit);
}

TEST(LostTwice, ASecondLossWithinTenMinutes) {
  struct Case {
    std::optional<std::string_view> text;
    std::int64_t now;
    bool want;
  };
  const Case cases[] = {
      {"1000", 1300, true},
      {"1000", 1700, false},
      {" +1000\n", 1599, true},
      {"1000", 1600, false},
      {"5000", 1000, true},  // a time in the future
      {std::nullopt, 10, false},
      {"", 10, false},
      {"-5", 10, false},
      {"12x", 12, false},
      {"99999999999999999999999", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(none)"));
    EXPECT_EQ(r::lost_twice(c.text, c.now), c.want);
  }
}

}  // namespace
