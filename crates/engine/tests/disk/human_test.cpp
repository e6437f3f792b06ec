/*
 * Checks the text written for byte counts, above all at the edges where the unit or the number of
 * decimals changes.
 */
#include "jvr_engine/disk/human.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace jvr_engine::disk {
namespace {

// The unit steps up at each power of 1024, and the decimals shrink from two to one at 10 and to
// none at 100. PB is the last unit, so larger counts keep growing in it: 2^60 bytes are 1024 PB.
TEST(Human, WritesBinaryUnitsWithDecimalsByMagnitude) {
  struct Case {
    std::uint64_t bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0, "0 bytes"},          {1, "1 bytes"},
      {1023, "1023 bytes"},    {1024, "1.00 KB"},
      {1536, "1.50 KB"},       {10'239, "10.00 KB"},  // 9.999 KB: two decimals before rounding
      {10'240, "10.0 KB"},     {102'400, "100 KB"},
      {1'048'575, "1024 KB"},  // stays in KB: below 1024 before rounding
      {1'048'576, "1.00 MB"},  {15'728'640, "15.0 MB"},
      {157'286'400, "150 MB"}, {5'368'709'120, "5.00 GB"},
      {1ull << 40, "1.00 TB"}, {1ull << 50, "1.00 PB"},
      {1ull << 60, "1024 PB"}, {std::numeric_limits<std::uint64_t>::max(), "16384 PB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(human(c.bytes), c.text);
  }
}

}  // namespace
}  // namespace jvr_engine::disk
