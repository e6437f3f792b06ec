/*
 * Checks the accounting of a descriptor budget: how large it is for a given limit, how leases draw
 * on it and return their share when destroyed, and how a count of descriptors converts to
 * connections and back.
 */
#include "jvr_engine/rt/descriptors.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace jvr_engine::rt {
namespace {

// The rows fit one rule: keep a quarter of the limit, but at least 256 and at most 2048, and never
// more than half. For 600 a quarter is 150, so 256 are kept and 344 remain.
TEST(Descriptors, TheBudgetKeepsARoomForTheRestOfTheProgramAtEveryLimit) {
  struct Case {
    std::size_t limit;
    std::size_t budget;
  };
  const Case cases[] = {
      {16, 8},           // half kept: a tiny limit still lets one download in
      {600, 344},        // 256 kept
      {1024, 768},       // a desktop session's: a quarter kept
      {20'000, 17'952},  // at most 2,048 kept
      {1 << 20, (1 << 20) - 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(Descriptors::budget_for(c.limit), c.budget);
  }
}

TEST(Descriptors, LeasesTakeAllOrNothingAndGiveBackWhenTheyGo) {
  Descriptors budget(100);
  std::optional<DescriptorLease> first = budget.try_take(60);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->count(), 60u);
  // 60 + 41 exceeds 100, and the refusal takes nothing, not even the 40 that would fit.
  EXPECT_FALSE(budget.try_take(41).has_value());
  EXPECT_EQ(budget.used(), 60u);
  {
    std::optional<DescriptorLease> second = budget.try_take(40);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(budget.used(), 100u);
    DescriptorLease moved = std::move(*second);
    // Destroys the moved-from lease, which must give nothing back; its 40 now belong to moved.
    second.reset();
    EXPECT_EQ(budget.used(), 100u);
  }
  EXPECT_EQ(budget.used(), 60u);
  first.reset();
  EXPECT_EQ(budget.used(), 0u);
}

TEST(Descriptors, TakingBetweenGetsWhatFitsAndAtLeastTheLeastEvenBeyond) {
  Descriptors budget(30);
  DescriptorLease most = budget.take_between(9, 20);
  EXPECT_EQ(most.count(), 20u);
  DescriptorLease rest = budget.take_between(9, 20);
  EXPECT_EQ(rest.count(), 10u);
  // Nothing is left of the 30, yet the minimum of 9 is granted, which brings the use to 39.
  DescriptorLease beyond = budget.take_between(9, 20);
  EXPECT_EQ(beyond.count(), 9u);
  EXPECT_EQ(budget.used(), 39u);
}

TEST(Descriptors, ALeaseCarriesTheConnectionsItWasTakenFor) {
  for (const std::uint32_t connections : {1u, 2u, 8u, 16u, 128u}) {
    SCOPED_TRACE(connections);
    EXPECT_EQ(connections_in(download_descriptors(connections)), connections);
  }
  EXPECT_EQ(connections_in(0), 1u);
  // One descriptor short of three connections counts as two: the conversion rounds down, but not
  // below one.
  EXPECT_EQ(connections_in(download_descriptors(3) - 1), 2u);
}

}  // namespace
}  // namespace jvr_engine::rt
