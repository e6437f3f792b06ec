// Presses on the drawn title bar that the window manager took, counted into double clicks.
#include "mainwindow/caption.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace skerrydownloadmanager::mainwindow {
namespace {

// Feeds each case's press times to double_press one at a time and compares the answers with the
// wanted list. `last` carries the state between the calls, so their order matters and each case
// starts with an empty one. A gap of 400 still counts, 401 does not.
TEST(DoublePress, TwoPressesWithinTheGapAreOneDoubleClickAndATripleIsNotTwo) {
  struct Case {
    const char* name;
    // In the wrapping case the unsigned difference 0x10 - 0xFFFFFF00 is 272, within the gap.
    std::vector<std::uint32_t> presses;
    std::vector<bool> want;
  } cases[] = {
      {"one press", {1000}, {false}},
      {"two close presses", {1000, 1200}, {false, true}},
      {"at the gap", {1000, 1400}, {false, true}},
      {"past the gap", {1000, 1401}, {false, false}},
      {"a third press starts anew", {1000, 1100, 1200}, {false, true, false}},
      {"slow then quick", {1000, 2000, 2100}, {false, false, true}},
      {"the event clock wraps", {0xFFFFFF00u, 0x10}, {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::uint32_t> last;
    std::vector<bool> got;
    for (const std::uint32_t ms : c.presses)
      got.push_back(double_press(last, ms));
    EXPECT_EQ(got, c.want);
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::mainwindow
