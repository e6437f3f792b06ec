/*
 * Checks the pure geometry of a block progress bar, without a window or painting.
 */
#include <gtest/gtest.h>

#include <vector>

#include "skerrydownloadmanager/winui/progress_geometry.hpp"

namespace skerrydownloadmanager::winui {
namespace {

// Blocks of 8 repeat every 10 points from 0, not from the range's start. A range ending at 33
// still shows 30 to 38 whole; one starting at 14 cuts its first block to 14 to 18.
TEST(ProgressBlocks, StartOnTheGridAndEndWhole) {
  struct Case {
    const char* name;
    float s, e, width, b;
    std::vector<BlockSpan> want;
  } cases[] = {
      {"a third", 0, 33, 100, 8, {{0, 8}, {10, 18}, {20, 28}, {30, 38}}},
      {"a range that starts inside a block", 14, 25, 100, 8, {{14, 18}, {20, 28}}},
      {"the last block stops at the inner width", 92, 96, 96, 8, {{92, 96}}},
      {"nothing to show", 40, 40, 100, 8, {}},
      {"no inner width", 0, 10, 0, 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(progress_blocks(c.s, c.e, c.width, c.b), c.want);
  }
}

TEST(ProgressBlocks, BlockWidthFollowsTheHeight) {
  EXPECT_EQ(block_width(13), 8);
  EXPECT_EQ(block_width(5), 4);
  EXPECT_EQ(block_width(20), 12);
}

}  // namespace
}  // namespace skerrydownloadmanager::winui
