/*
 * Checks the main window's title, its starting geometry and the description it is built from, all
 * as plain values. The geometry cases ask a fake monitor function instead of the system, and the
 * description cases start from a geometry made by hand, so either step can fail without the other.
 */
#include <gtest/gtest.h>

#include "skerrydownloadmanager/windowed/windowed.hpp"

namespace {

namespace w = skerrydownloadmanager::windowed;

// One monitor of 1920 × 1080 at the origin.
bool on_monitor(int x, int y) {
  // The far edges are exclusive: x = 1919 is on the monitor, x = 1920 is not.
  return x >= 0 && y >= 0 && x < 1920 && y < 1080;
}

TEST(MainWindow, TheTitleCarriesTheVersion) {
  EXPECT_EQ(w::main_title(), "Skerry Download Manager 1.0.10");
}

TEST(MainWindow, TheSavedGeometryOnlyWhenItIsUsable) {
  using Saved = std::optional<std::array<std::int32_t, 4>>;
  // The fallback has no position and a size scaled by the zoom: 930 × 470 at 1.25 gives 1162.5 ×
  // 587.5.
  const w::Geometry usual{std::nullopt, {930 * 1.25f, 470 * 1.25f}};
  struct Case {
    const char* name;
    Saved saved;
    bool forced_zoom;
    bool offscreen;
    w::Geometry want;
  };
  // Saved sizes are neither scaled nor held to a scaled minimum: 600 × 300 passes at zoom 1.25.
  // The corner itself is not what must be on a monitor: 1900 is below 1920 yet refused, while -40,
  // -10 is accepted, so the point tested lies right of and below it. At 2147483647 adding such an
  // inset in 32 bits would overflow.
  const Case cases[] = {
      {"none saved", std::nullopt, false, false, usual},
      {"saved and usable", std::array{100, 50, 800, 600}, false, false, {{{100, 50}}, {800, 600}}},
      {"the smallest usable", std::array{0, 0, 600, 300}, false, false, {{{0, 0}}, {600, 300}}},
      {"too narrow", std::array{100, 50, 599, 800}, false, false, usual},
      {"too low", std::array{100, 50, 800, 299}, false, false, usual},
      {"caption off every monitor", std::array{1900, 50, 800, 600}, false, false, usual},
      {"caption just on the monitor",
       std::array{-40, -10, 800, 600},
       false,
       false,
       {{{-40, -10}}, {800, 600}}},
      {"far off, no overflow", std::array{2147483647, 2147483647, 800, 600}, false, false, usual},
      {"a forced zoom", std::array{100, 50, 800, 600}, true, false, usual},
      {"the off-screen test mode", std::array{100, 50, 800, 600}, false, true, usual},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(w::geometry(c.saved, c.forced_zoom, c.offscreen, 1.25f, on_monitor), c.want);
  }
}

TEST(MainWindow, TheDescription) {
  const w::Geometry placed{{{100, 50}}, {800, 600}};
  const w::Description normal = w::describe(placed, 1.5f, true, false, false);
  EXPECT_EQ(normal.builder.title, "Skerry Download Manager 1.0.10");
  EXPECT_EQ(normal.builder.app_id, "skerrydownloadmanager");
  EXPECT_EQ(normal.builder.position, (tk::Pos2{100, 50}));
  EXPECT_EQ(normal.builder.inner_size, (tk::Vec2{800, 600}));
  // The minimum size does grow with the zoom: 600 × 300 at 1.5 is 900 × 450.
  EXPECT_EQ(normal.builder.min_inner_size, (tk::Vec2{900, 450}));
  EXPECT_TRUE(normal.maximized);
  EXPECT_TRUE(normal.builder.visible);
  EXPECT_TRUE(normal.builder.taskbar);

  // Off screen: never maximized, never activated, no taskbar button, far from the screen.
  const w::Description test = w::describe(placed, 1, true, true, false);
  EXPECT_FALSE(test.maximized);
  EXPECT_FALSE(test.builder.activate_on_show);
  EXPECT_FALSE(test.builder.taskbar);
  EXPECT_NE(test.builder.position, (tk::Pos2{100, 50}));

  EXPECT_FALSE(w::describe(placed, 1, false, false, true).builder.visible);
}

}  // namespace
