#include <gtest/gtest.h>

#include "jvr_toolkit/place.hpp"

namespace {

// A 1000-point screen whose panel takes its bottom 40 points, as the work area reports it.
TEST(Place, ABoxStaysWholeInsideItsBounds) {
  const tk::Rect area{{0, 0}, {1600, 960}};
  struct Case {
    const char* name;
    tk::Pos2 wanted;
    tk::Vec2 size;
    std::optional<float> flip_to;
    tk::Pos2 want;
  };
  const Case cases[] = {
      {"fits where wanted", {100, 100}, {200, 19}, {}, {100, 100}},
      {"past the right edge moves left", {1500, 100}, {200, 19}, {}, {1400, 100}},
      {"past the bottom ends at the bottom", {100, 950}, {200, 19}, {}, {100, 941}},
      {"past the bottom flips above the point", {100, 950}, {200, 19}, 930.f, {100, 911}},
      // A tray icon in a bottom panel: the point lies under the panel, the tip above it.
      {"a point in the panel ends at the work area", {100, 1008}, {200, 19}, 984.f, {100, 941}},
      {"before the left edge", {-30, 100}, {200, 19}, {}, {0, 100}},
      {"wider than the bounds starts at the left", {100, 100}, {1700, 19}, {}, {0, 100}},
      {"taller than the bounds starts at the top", {100, 100}, {200, 1200}, 50.f, {100, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tk::place_inside(c.wanted, c.size, area, c.flip_to), c.want);
  }
}

TEST(Place, TheOverlapOfAWindowAndTheWorkArea) {
  const tk::Rect window{{0, 0}, {400, 300}};
  EXPECT_EQ(tk::overlap_or_first(window, {{-50, 100}, {1000, 250}}),
            (tk::Rect{{0, 100}, {400, 250}}));
  EXPECT_EQ(tk::overlap_or_first(window, {{500, 0}, {900, 900}}), window);
}

}  // namespace
