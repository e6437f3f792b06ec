// The main window's state into the settings: written only on a difference, never from a
// minimized window.
#include "mainwindow/window_state.hpp"

#include <gtest/gtest.h>

namespace skerrydownloadmanager::mainwindow {
namespace {

// Checks the two functions that copy the window's state into the settings and return whether
// anything changed. mirror_geometry also takes the last known maximized state, which the caller
// keeps between calls for when the window does not report one. Each test reads the return value,
// and two also compare the stored fields.
TEST(WindowState, GeometryFollowsTheWindowUnlessMinimizedOrMaximized) {
  const tk::Rect outer{{100, 50}, {910, 650}};
  const tk::Rect inner{{104, 80}, {904, 644}};
  struct Case {
    const char* name;
    // Minimized, maximized if known, outer rectangle, inner rectangle, zoom.
    Geometry g;
    std::optional<bool> remembered;
    bool changed;
    // The outer position with the inner size, times the zoom, rounded. At zoom 1 the size is 904 -
    // 104 = 800 by 644 - 80 = 564; at 1.25 the top 50 becomes 62.5 and is stored as 63.
    std::optional<std::array<std::int32_t, 4>> window;
    bool maximized;
  };
  // Unlike any value the rectangles give, so a case that must not write the geometry shows it.
  const std::array<std::int32_t, 4> kept = {1, 2, 300, 400};
  const Case cases[] = {
      {"normal", {false, false, outer, inner, 1}, {}, true, {{100, 50, 800, 564}}, false},
      {"zoomed points",
       {false, false, outer, inner, 1.25F},
       {},
       true,
       {{125, 63, 1000, 705}},
       false},
      {"minimized", {true, false, outer, inner, 1}, {}, false, kept, false},
      {"minimized after a maximize", {true, true, outer, inner, 1}, {}, false, kept, false},
      {"maximized", {false, true, outer, inner, 1}, {}, true, kept, true},
      {"maximized state unknown, last known maximized",
       {false, std::nullopt, outer, inner, 1},
       true,
       false,
       kept,
       false},
      {"no rectangles yet", {false, false, std::nullopt, std::nullopt, 1}, {}, false, kept, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings::Settings s;
    s.window = kept;
    std::optional<bool> remembered = c.remembered;
    EXPECT_EQ(mirror_geometry(s, remembered, c.g), c.changed);
    EXPECT_EQ(s.window, c.window);
    EXPECT_EQ(s.window_maximized, c.maximized);
  }
}

TEST(WindowState, TheSameGeometryTwiceChangesNothingTheSecondTime) {
  settings::Settings s;
  std::optional<bool> remembered;
  const Geometry g{false, false, tk::Rect{{0, 0}, {800, 600}}, tk::Rect{{0, 0}, {800, 600}}, 1};
  EXPECT_TRUE(mirror_geometry(s, remembered, g));
  EXPECT_FALSE(mirror_geometry(s, remembered, g));
}

// One settings object runs through all the calls, so each is compared with what the one before
// stored. After the repeat, each call changes a single thing: a branch, the view, then the pane's
// visibility.
TEST(WindowState, TreeStateIsCopiedOnlyWhenItDiffers) {
  settings::Settings s;
  const app::View all{app::View::All{}};
  EXPECT_TRUE(mirror_tree_state(s, true, {true, false, false, false}, all));  // no view saved yet
  EXPECT_FALSE(mirror_tree_state(s, true, {true, false, false, false}, all));
  EXPECT_TRUE(mirror_tree_state(s, true, {true, true, false, false}, all));
  EXPECT_TRUE(
      mirror_tree_state(s, true, {true, true, false, false}, app::View{app::View::Queue{1}}));
  EXPECT_TRUE(
      mirror_tree_state(s, false, {true, true, false, false}, app::View{app::View::Queue{1}}));
  EXPECT_EQ(s.view, app::View{app::View::Queue{1}});
  EXPECT_FALSE(s.show_categories);
}

}  // namespace
}  // namespace skerrydownloadmanager::mainwindow
