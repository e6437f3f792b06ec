/*
 * Checks the arithmetic that sizes buttons and places them in rows, without drawing anything.
 * Expected widths come either from fixed numbers or from measuring the label in Tahoma with the
 * same context, so the fonts are loaded before any test body runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/text.hpp"

namespace skerrydownloadmanager::winui {
namespace {

// The width is the label plus 24, rounded up, and at least 73: 49.5 + 24 = 73.5 gives 74, while 40
// + 24 = 64 is raised to 73.
TEST(ButtonWidth, FitsTheLabelWithAtLeast73) {
  struct Case {
    float label, want;
  } cases[] = {{40, 73}, {49, 73}, {49.5f, 74}, {60, 84}, {60.2f, 85}, {0, 73}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(button_width_for(c.label), c.want);
  }
}

class Labels : public ::testing::Test {
 protected:
  Labels() { theme::load_fonts_for(ctx, "en", false); }
  float width(std::string_view s) { return text_width_font(ctx, tahoma(), s).x; }
  tk::Context ctx;
};

TEST_F(Labels, ButtonWidthMeasuresTheAccessMarkToo) {
  const float marked = button_width(ctx, "A very long caption for a button &Save");
  EXPECT_EQ(marked, std::ceil(width("A very long caption for a button &Save") + 24));
  EXPECT_GT(marked, button_width(ctx, "A very long caption for a button Save"));
  EXPECT_EQ(button_width(ctx, "OK"), 73);
}

TEST_F(Labels, RowsToTheRightAndFromTheLeftUseTheMinimumsForShortLabels) {
  const std::vector<FitButton> two{{"OK", 80}, {"Cancel", 90}};
  // Worked back from the right edge: 400 - 90 = 310, then 310 - 6 - 80 = 224.
  EXPECT_EQ(buttons_to_right(ctx, 400, 6, two, 200), (std::vector<Placed>{{224, 80}, {310, 90}}));
  const auto [placed, next] = buttons_from_left(ctx, 6, two, 200);
  // Worked forward from 11: 11 + 80 + 6 = 97. The returned next position already includes the gap:
  // 97 + 90 + 6 = 193.
  EXPECT_EQ(placed, (std::vector<Placed>{{11, 80}, {97, 90}}));
  EXPECT_EQ(next, 193);
}

TEST_F(Labels, ALongLabelGrowsItsButtonUpToTheMaximum) {
  const std::string_view long_label = "Download everything that is still waiting in the queue";
  const float want = std::ceil(width(long_label) + 16);
  // If the label were not wider than 120, the maximum of 120 below would never come into play.
  ASSERT_GT(want, 120);
  EXPECT_EQ(button_fit_width(ctx, long_label, 75, 500), want);
  EXPECT_EQ(button_fit_width(ctx, long_label, 75, 120), 120);
  // A maximum below the minimum leaves the minimum.
  EXPECT_EQ(button_fit_width(ctx, "OK", 75, 50), 75);
}

TEST_F(Labels, DesignedRowsGrowForLongLabelsWithinTheirBound) {
  const std::string_view long_label = "Download everything that is still waiting";
  const std::vector<DesignedButton> row{{long_label, 200, 75}, {"Cancel", 281, 75}};
  const std::vector<Placed> placed = button_row(ctx, row, 6, 190, 160);
  // "Cancel" gives the long label its spare points down to 73, the row keeps its right end
  // and the first button starts at the bound.
  EXPECT_EQ(placed[1], (Placed{283, 73}));
  // The row ends at 281 + 75 = 356, so "Cancel" at 73 wide starts at 283. The first button ends 6
  // before that, at 277, and is 277 - 190 = 87 wide.
  EXPECT_EQ(placed[0], (Placed{190, 87}));
  const std::vector<DesignedButton> left{{"OK", 11, 75}, {"Cancel", 92, 75}};
  EXPECT_EQ(button_row_from_left(ctx, left, 6, 400, 160),
            (std::vector<Placed>{{11, 75}, {92, 75}}));
}

}  // namespace
}  // namespace skerrydownloadmanager::winui
