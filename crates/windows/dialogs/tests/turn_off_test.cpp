// The turn-off countdown's count and the power calls it makes.
#include <gtest/gtest.h>

#include "skerrydownloadmanager/dialogs/turn_off.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

using namespace std::chrono_literals;
using queue::TurnOff;

// The edge lies at exactly one millisecond: 999,999 ns shows 0 and 1,000,000 ns shows 1. The same
// holds on top of whole seconds, where 29,000,500 us is half a millisecond over and shows 29,
// while 29,001 ms shows 30.
TEST(TurnOff, TheCountRoundsUpAFractionOverAMillisecond) {
  struct Case {
    std::chrono::steady_clock::duration left;
    std::uint64_t shown;
  };
  const Case cases[] = {
      {30s, 30},     {29500ms, 30},  {29000500us, 29}, {29001ms, 30}, {1ns, 0},
      {999999ns, 0}, {1000000ns, 1}, {0s, 0},          {-5s, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left.count());
    EXPECT_EQ(seconds_shown(c.left), c.shown);
  }
}

// Pairs the three actions with force on and off. The flag may only be added at the end and must
// not change the verb.
TEST(TurnOff, EachActionIsOneServiceManagerCallAndForceOnlyIgnoresInhibitors) {
  struct Case {
    TurnOff action;
    bool force;
    std::vector<std::string> argv;
  };
  const Case cases[] = {
      {TurnOff::ShutDown, false, {"systemctl", "poweroff"}},
      {TurnOff::ShutDown, true, {"systemctl", "poweroff", "-i"}},
      {TurnOff::Hibernate, false, {"systemctl", "hibernate"}},
      {TurnOff::Hibernate, true, {"systemctl", "hibernate", "-i"}},
      {TurnOff::Sleep, false, {"systemctl", "suspend"}},
      {TurnOff::Sleep, true, {"systemctl", "suspend", "-i"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(queue::to_string(c.action)) + (c.force ? " forced" : ""));
    const auto argv = turn_off_argv(c.action, c.force);
    // Whole lists are compared, so an extra, absent or reordered argument fails. The count below
    // also catches a forcing flag written into the table itself.
    EXPECT_EQ(argv, c.argv);
    // Never the forced power-off that skips stopping the services.
    EXPECT_EQ(std::ranges::count(argv, "--force") + std::ranges::count(argv, "-f"), 0);
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::dialogs
