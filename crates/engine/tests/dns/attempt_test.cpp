/*
 * Checks that time spent on DNS look-ups is subtracted from the time of an attempt.
 */
#include "jvr_engine/dns/attempt.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace jvr_engine::dns {
namespace {

using namespace std::chrono_literals;

TEST(Attempt, LookUpTimeIsLeftOut) {
  Attempt attempt;
  const auto now = std::chrono::steady_clock::now();
  // An hour of look-ups is far more than has passed, so the result must stop at zero and not turn
  // negative.
  attempt.add_dns(1h);
  EXPECT_EQ(attempt.spent(now), std::chrono::nanoseconds(0));

  Attempt other;
  dns_spent(&other, 10ms);
  dns_spent(&other, 5ms);
  dns_spent(nullptr, 1h);  // outside a timed attempt: nothing happens
  EXPECT_EQ(other.dns(), std::chrono::nanoseconds(15ms));
  EXPECT_LE(other.spent(), std::chrono::steady_clock::now() - now);
}

}  // namespace
}  // namespace jvr_engine::dns
