/*
 * Checks the arithmetic that places button rows, caps widths and sizes a scroll thumb, using plain
 * numbers and exact results. Only the last test needs frames, because the extra height it stores
 * lives in the interface's memory and is read back in a later frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "harness.hpp"
#include "skerrydownloadmanager/dialogs/grow.hpp"
#include "skerrydownloadmanager/winui/rows.hpp"
#include "skerrydownloadmanager/winui/scroll_geometry.hpp"
#include "special_floats.hpp"

namespace {

namespace winui = skerrydownloadmanager::winui;
namespace scrollbar = skerrydownloadmanager::scrollbar;
namespace dialogs = skerrydownloadmanager::dialogs;
using winui::Placed;
using winui::RowEntry;

using winui_test::kInf;
using winui_test::kNaN;

// Space is shared out from the right end. In the case of the wider neighbour the row ends at 301:
// the second button shrinks to 80 and starts at 221, the first ends 6 before it at 215. It wants
// 140 but may not pass 90 on the left, so it gets 125.
TEST(PlaceRow, KeepsTheRightEndAndTheLeftBound) {
  struct Case {
    const char* name;
    // The three numbers act as designed left edge, designed width and the width the label needs; a
    // result holds left edge and width.
    std::vector<RowEntry> entries;
    // The gap is an upper limit on the designed one. Buttons designed 25 apart close to 10 when
    // the second grows, putting the first at 90; a NaN limit keeps the 25 and puts it at 75.
    float gap, left, largest;
    std::vector<Placed> want;
  } cases[] = {
      {"shorter labels keep the design",
       {{200, 75, 40}, {281, 75, 50}},
       6,
       190,
       160,
       {{200, 75}, {281, 75}}},
      {"a longer label takes the room left of the row, then gives back",
       {{200, 75, 100}, {281, 75, 75}},
       6,
       190,
       160,
       {{190, 85}, {281, 75}}},
      {"growth stops at the largest width",
       {{100, 75, 200}, {181, 75, 75}},
       6,
       0,
       120,
       {{55, 120}, {181, 75}}},
      {"a wider neighbour gives width first",
       {{100, 75, 140}, {181, 120, 80}},
       6,
       90,
       200,
       {{90, 125}, {221, 80}}},
      {"labels too long even at the hard floor start at the bound and push right",
       {{200, 75, 200}, {281, 75, 200}},
       6,
       250,
       300,
       {{250, 75}, {331, 75}}},
      {"the largest gap narrows the gap a growing button closes",
       {{100, 75, 75}, {200, 75, 100}},
       10,
       0,
       160,
       {{90, 75}, {175, 100}}},
      {"a NaN largest gap keeps the designed gaps",
       {{100, 75, 75}, {200, 75, 100}},
       kNaN,
       0,
       160,
       {{75, 75}, {175, 100}}},
      {"a button designed narrower than 73 keeps its design as floor",
       {{100, 60, 90}, {166, 75, 75}},
       6,
       100,
       160,
       {{100, 60}, {166, 75}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(winui::place_row(c.entries, c.gap, c.left, c.largest), c.want);
  }
}

// The mirror case of place_row: starts stay put and the bound is on the right. The last button
// wants 100 from 92, but the bound of 177 leaves 85. An empty row gives an empty result.
TEST(PlaceRow, FromTheLeftKeepsTheStartAndTheRightBound) {
  const std::vector<RowEntry> shorter{{11, 75, 40}, {92, 75, 50}};
  EXPECT_EQ(winui::place_row_from_left(shorter, 6, 300, 160),
            (std::vector<Placed>{{11, 75}, {92, 75}}));
  // The last button grows to the right up to the bound, the first stays where it is.
  const std::vector<RowEntry> longer{{11, 75, 75}, {92, 75, 100}};
  EXPECT_EQ(winui::place_row_from_left(longer, 6, 177, 160),
            (std::vector<Placed>{{11, 75}, {92, 85}}));
  EXPECT_TRUE(winui::place_row({}, 6, 0, 160).empty());
}

// To the right, the last button ends at 400 and the others are set back from it: 400 - 90 = 310,
// then 310 - 6 - 80 = 224. The input order is kept in the result.
TEST(ButtonRows, AnchoredRowsComeBackInTheGivenOrder) {
  const std::vector<float> two{80, 90};
  EXPECT_EQ(winui::row_to_right(two, 400, 6), (std::vector<Placed>{{224, 80}, {310, 90}}));
  const std::vector<float> three{80, 90, 75};
  EXPECT_EQ(winui::row_to_right(three, 400, 6),
            (std::vector<Placed>{{143, 80}, {229, 90}, {325, 75}}));
  const auto [placed, next] = winui::row_from_left(three, 8);
  EXPECT_EQ(placed, (std::vector<Placed>{{11, 80}, {99, 90}, {197, 75}}));
  // The next free place includes the gap: 197 + 75 + 8.
  EXPECT_EQ(next, 280);
}

// Widths below the cap keep their size: 40 + 80 + 80 fills 200. Caps come out whole, so two 50s in
// 99 get 49 and leave a point over. When the sum fits exactly, as 260 does, or the list is empty,
// there is no cap and the result is infinity.
TEST(WidthCap, IsTheLargestCapThatFits) {
  struct Case {
    std::vector<float> widths;
    float total, want;
  } cases[] = {
      {{40, 100, 120}, 200, 80},  {{120, 40, 100}, 200, 80}, {{40, 100, 120}, 260, kInf},
      {{40, 100, 120}, 259, 119}, {{50, 50}, 99, 49},        {{}, 0, kInf},
      {{30, 30}, 10, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    EXPECT_EQ(winui::width_cap(c.widths, c.total), c.want);
  }
}

// The track is the length less two arrows of 17, never below 0. For 134 it is 100, and half the
// content shown makes a thumb of 50; offset 50 is half the scroll range, so the thumb starts at 17
// + 25 = 42. The least thumb of 8 gives way when the track itself is only 6.
TEST(ScrollThumb, SizeAndPlace) {
  struct Case {
    const char* name;
    float length, total, view, offset;
    float track, thumb, start;
  } cases[] = {
      {"a long list gets the least thumb", 100, 10000, 100, 0, 66, 8, 17},
      {"at the end the thumb ends the track", 100, 10000, 100, 9900, 66, 8, 75},
      {"half shown", 134, 200, 100, 50, 100, 50, 42},
      {"content that fits fills the track", 100, 80, 100, 0, 66, 66, 17},
      {"no content fills the track", 100, 0, 100, 0, 66, 66, 17},
      {"a track shorter than the least thumb", 40, 1000, 10, 500, 6, 6, 17},
      {"no room for a track", 30, 1000, 10, 0, 0, 0, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const scrollbar::Thumb t = scrollbar::thumb(c.length, c.total, c.view, c.offset);
    EXPECT_EQ(t.track, c.track);
    EXPECT_EQ(t.length, c.thumb);
    EXPECT_EQ(t.start, c.start);
  }
}

TEST(Grow, StoresWholePointsPerWindowAndRepaintsOnChange) {
  tktest::Harness h;
  h.frame({}, [](tk::Ui& ui) { EXPECT_EQ(dialogs::grow_extra(ui, "banner"), 0); });
  h.frame({}, [](tk::Ui& ui) { dialogs::grow_px(ui, "banner", 13.2f); });
  // The stored height shows only when the window is drawn again, so a change has to ask for a
  // frame; asking without a change would keep frames coming forever.
  EXPECT_TRUE(h.ctx.next_repaint().has_value());
  h.frame({}, [](tk::Ui& ui) {
    // 13.2 is rounded up to 14, so the content is not cut short; a negative amount is later stored
    // as 0.
    EXPECT_EQ(dialogs::grow_extra(ui, "banner"), 14);
    EXPECT_EQ(dialogs::grow_extra(ui, "other"), 0);
    dialogs::grow_px(ui, "banner", 14);
  });
  // The same value asks for no frame.
  EXPECT_FALSE(h.ctx.next_repaint().has_value());
  h.frame({}, [](tk::Ui& ui) { dialogs::grow_px(ui, "banner", -5); });
  h.frame({}, [](tk::Ui& ui) { EXPECT_EQ(dialogs::grow_extra(ui, "banner"), 0); });
  // A value of another type under the key reads as none.
  h.frame({}, [](tk::Ui& ui) {
    // The key must be built from the same parts in the same order as the one grow_extra reads, or
    // the 0 would only mean that nothing was found. The value 3.0 is a double.
    ui.memory().set(tk::Id::of("grow", std::string_view("banner"), ui.viewport_id()), 3.0);
    EXPECT_EQ(dialogs::grow_extra(ui, "banner"), 0);
  });
}

}  // namespace
