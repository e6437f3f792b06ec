/*
 * Checks the column state of a list: order, widths, visibility, sort and the Status fit. A table
 * of saved layouts is applied to fresh defaults and the result compared field by field; the other
 * tests cover the round trip through a layout, the reset, the shown columns and the computed
 * widths. Columns go by their ids 0 to 12, which index the widths and the visibility, while the
 * order is a list of those ids.
 */
#include "skerrydownloadmanager/list/state.hpp"

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

namespace {

using namespace skerrydownloadmanager::list;

// The default ids as std::size_t, for comparing with the state's order; saved_order() gives the
// same ids in the 64-bit type that a layout takes.
std::vector<std::size_t> default_order() {
  return {kDefaultOrder.begin(), kDefaultOrder.end()};
}

std::vector<std::uint64_t> saved_order() {
  return {kDefaultOrder.begin(), kDefaultOrder.end()};
}

TEST(ListState, AppliesASavedLayoutOverTheDefaults) {
  // A width that is not a number must fall back to the column's default, as column 1 does with 20
  // below.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Layout saved;
    std::vector<std::size_t> order;
    std::vector<std::pair<std::size_t, float>> widths;  // columns to check
    std::optional<std::pair<std::size_t, bool>> sort;
    bool status_fits;
    std::vector<std::size_t> hidden;
  };
  const std::vector<float> thirteen(13, 80.0f);
  const std::vector<bool> all(13, true);
  // A duplicate id or one of 13 drops the whole layout, its widths, visibility, sort and fit
  // included. Missing ids return beside their default neighbours: 5, 6, 7 becomes 5, 12, 10, 11,
  // 6, 8, 7. With no saved fit, a Status width of 65 turns the fit on and the width becomes 132,
  // while 66 is kept with the fit off.
  const Case cases[] = {
      {"an order from before columns 8 to 12",
       {{9, 0, 1, 2, 3, 4, 5, 6, 7}, {}, {}, {}, {}},
       {9, 0, 1, 2, 3, 4, 5, 12, 10, 11, 6, 8, 7},
       {{3, 132}},
       {},
       false,
       {}},
      {"9 missing goes to the front",
       {{0, 1, 2, 3, 4, 5, 12, 10, 11, 6, 8, 7}, {}, {}, {}, true},
       default_order(),
       {},
       {},
       true,
       {}},
      {"a duplicate id keeps every default",
       {{9, 0, 0, 2, 3, 4, 5, 12, 10, 11, 6, 8, 7}, thirteen, {false, false}, {{2, true}}, false},
       default_order(),
       {{0, 150}, {7, 200}},
       {},
       true,
       {}},
      {"an id of 13 keeps every default",
       {{9, 0, 1, 2, 3, 4, 5, 12, 10, 11, 6, 8, 13}, thirteen, {}, {}, {}},
       default_order(),
       {{7, 200}},
       {},
       true,
       {}},
      {"short widths take the defaults, 3 becomes 16, null is not saved",
       {saved_order(), {3, nan, 40}, {true, false}, {}, false},
       default_order(),
       {{0, 16}, {1, 20}, {2, 40}, {3, 132}, {12, 100}},
       {},
       false,
       {1}},
      {"status_fits from a Status width of 65",
       {saved_order(), {150, 20, 75, 65}, all, {}, {}},
       default_order(),
       {{3, 132}},
       {},
       true,
       {}},
      {"any other Status width keeps the fit off",
       {saved_order(), {150, 20, 75, 66}, all, {}, {}},
       default_order(),
       {{3, 66}},
       {},
       false,
       {}},
      {"a saved false stays false even at 65",
       {saved_order(), {150, 20, 75, 65}, all, {}, false},
       default_order(),
       {{3, 65}},
       {},
       false,
       {}},
      {"column 0 shows again; a sort on 13 starts unsorted",
       {saved_order(), {}, {false, false}, {{13, true}}, true},
       default_order(),
       {},
       {},
       true,
       {1}},
      {"a sort below 13 is kept",
       {saved_order(), {}, {}, {{2, false}}, true},
       default_order(),
       {},
       {{2, false}},
       true,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = ListState::defaults();
    state.apply(c.saved);
    EXPECT_EQ(state.order, c.order);
    for (auto [column, width] : c.widths) {
      EXPECT_EQ(state.widths[column], width) << "column " << column;
    }
    EXPECT_EQ(state.sort, c.sort);
    EXPECT_EQ(state.status_fits, c.status_fits);
    // Every column is checked, so one that the case does not list as hidden must be visible.
    for (std::size_t i = 0; i < kColumns; ++i) {
      const bool hidden = std::ranges::find(c.hidden, i) != c.hidden.end();
      EXPECT_EQ(state.visible[i], !hidden) << "column " << i;
    }
  }
}

TEST(ListState, LayoutRoundTripsAndResetKeepsSortAndFilters) {
  auto state = ListState::defaults();
  // Holds each of the 13 ids once, so apply() takes it over although it differs from the default
  // order.
  state.order = {0, 9, 1, 2, 3, 4, 5, 12, 10, 11, 6, 8, 7};
  state.widths[2] = 115;
  state.visible[7] = false;
  state.sort = {{2, true}};
  state.status_fits = false;
  state.filters[3] = Filter{Filter::Values{{"Error"}}};
  state.scroll_x = 40;

  auto again = ListState::defaults();
  again.apply(state.layout());
  EXPECT_EQ(again.layout(), state.layout());

  state.reset_columns();
  EXPECT_EQ(state.order, default_order());
  EXPECT_EQ(state.widths, kDefaultWidths);
  EXPECT_TRUE(state.visible[7]);
  EXPECT_TRUE(state.status_fits);
  EXPECT_EQ(state.scroll_x, 0);
  EXPECT_EQ(state.sort, (std::pair<std::size_t, bool>{2, true}));
  EXPECT_TRUE(state.filters[3]);
}

TEST(ListState, ShownSkipsHiddenColumns) {
  auto state = ListState::defaults();
  state.visible.fill(false);
  state.visible[0] = true;
  EXPECT_EQ(state.shown(), std::vector<std::size_t>{0});
}

TEST(ListState, CjkWideningLeavesChangedWidthsAlone) {
  auto state = ListState::defaults();
  state.widths[2] += 1;  // resized by the user
  state.sort = {{0, true}};
  // The measure gives 200 for every column. Column 2 keeps 76 because it no longer has its default
  // of 75; columns 1 and 9 keep their defaults.
  widen_cjk(state, [](std::size_t) { return 200.0f; });
  EXPECT_EQ(state.widths[2], 76);
  EXPECT_EQ(state.widths[0], 239);  // 200 + 11 + 28 for the sorted column
  EXPECT_EQ(state.widths[3], 225);  // 200 + 11 + 14
  EXPECT_EQ(state.widths[1], 20);
  EXPECT_EQ(state.widths[9], 62);
  auto narrow = ListState::defaults();
  // For column 3, 10 + 11 + 14 = 35 is below the default 132, which stands. Column 1 stays at 20
  // although 35 would be wider.
  widen_cjk(narrow, [](std::size_t) { return 10.0f; });
  EXPECT_EQ(narrow.widths, kDefaultWidths);  // never narrowed
}

TEST(ListState, StatusWidthFitsTheWidestText) {
  // A text of 140.2 outgrows the default 132 and gets a whole number; one of 60 does not. With
  // false even 400 leaves the default.
  EXPECT_EQ(status_width(140.2f, true), 151);
  EXPECT_EQ(status_width(60, true), 132);
  EXPECT_EQ(status_width(400, false), 132);
  const auto texts = finishing_texts();
  EXPECT_NE(std::ranges::find(texts, "Checking 100%"), texts.end());
  EXPECT_NE(std::ranges::find(texts, "Merging ..."), texts.end());
}

}  // namespace
