/*
 * Tests the zoom steps: rounding a percentage to a step, parsing the test switches, the startup
 * zoom, the zoom keys, scrolling a rectangle into view and fitting the window. The tables trace a
 * name or the input of each row, so a failure tells which case broke. The key and window tests run
 * a real frame through the harness.
 */
#include <gtest/gtest.h>

#include "harness.hpp"
#include "skerrydownloadmanager/scale/scale.hpp"

namespace {

namespace scale = skerrydownloadmanager::scale;
using tktest::kCtrl;
using tktest::press;

// 105 lies midway between 100 and 110 and goes to 100, as 112.5 goes to 110. 138 is 13 from 125
// but 12 from 150, so it goes up. Values outside the steps end at 100 or 200.
TEST(Scale, NearestStepTiesGoDown) {
  struct Case {
    double percent;
    std::uint16_t step;
  } cases[] = {{105, 100}, {113, 115},  {135, 125},   {138, 150}, {163, 175},
               {0, 100},   {1000, 200}, {112.5, 110}, {100, 100}, {200, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    EXPECT_EQ(scale::nearest_step(c.percent), c.step);
  }
  // A zoom is a factor and not a percentage: 1.3 is 130, nearest to 125.
  EXPECT_EQ(scale::of_zoom(1.3f), 125);
  EXPECT_EQ(scale::of_zoom(1.15f), 115);
  EXPECT_EQ(scale::of_zoom(50.f), 200);
}

// The zoom limits 0.5 and 4 are themselves accepted. Blanks around the text are allowed, but
// anything left over after the number refuses the whole text. A screen size needs both numbers and
// a lower-case x.
TEST(Scale, TestSwitchesParseStrictly) {
  struct Zoom {
    const char* text;
    std::optional<float> value;
  } zooms[] = {{"1.3", 1.3f}, {"0.5", 0.5f}, {"4", 4.f},   {"4.01", {}}, {"0.4", {}},
               {"abc", {}},   {"", {}},      {"1.2x", {}}, {" 2 ", 2.f}};
  for (const Zoom& z : zooms) {
    SCOPED_TRACE(z.text);
    EXPECT_EQ(scale::parse_zoom(z.text), z.value);
  }
  struct Screen {
    const char* text;
    std::optional<tk::Vec2> value;
  } screens[] = {{"1280x720", tk::Vec2{1280, 720}},
                 {" 800 x 600 ", tk::Vec2{800, 600}},
                 {"800", {}},
                 {"800x", {}},
                 {"wxh", {}},
                 {"800X600", {}}};
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.text);
    EXPECT_EQ(scale::parse_screen(s.text), s.value);
  }
}

TEST(Scale, StartupSnapsTheSavedPercent) {
  ASSERT_FALSE(scale::test_zoom());  // the test runs without JVR_ZOOM
  EXPECT_FLOAT_EQ(scale::startup(105), 1.0f);
  EXPECT_FLOAT_EQ(scale::startup(113), 1.15f);
  // The saved percentage stops at the top step of 200, although parse_zoom accepts factors up to
  // 4.
  EXPECT_FLOAT_EQ(scale::startup(400), 2.0f);
}

TEST(Scale, ZoomKeys) {
  struct Case {
    const char* name;
    float start;
    std::vector<tk::Event> events;
    float zoom;
    bool changed;
    // Zoom keys are used up even when the zoom is already at its limit. In the row with zero and
    // plus, only the first key acts and the second stays in the input.
    std::size_t left;  // events still in the input
  } cases[] = {
      {"plus", 1.0f, {press(tk::Key::Plus, kCtrl)}, 1.1f, true, 0},
      {"equals", 1.1f, {press(tk::Key::Equals, kCtrl)}, 1.15f, true, 0},
      {"plus at 200", 2.0f, {press(tk::Key::Plus, kCtrl)}, 2.0f, false, 0},
      {"minus at 100", 1.0f, {press(tk::Key::Minus, kCtrl)}, 1.0f, false, 0},
      {"minus", 1.5f, {press(tk::Key::Minus, kCtrl)}, 1.25f, true, 0},
      {"zero and plus",
       1.5f,
       {press(tk::Key::Num0, kCtrl), press(tk::Key::Plus, kCtrl)},
       1.0f,
       true,
       1},
      {"plus from a zoom off the steps", 1.3f, {press(tk::Key::Plus, kCtrl)}, 1.5f, true, 0},
      {"plus without ctrl", 1.0f, {press(tk::Key::Plus)}, 1.0f, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tktest::Harness h;
    // Sets the starting zoom before the frame; the rows without a change expect zoom_changes to be
    // 0 even when they start at 2.
    scale::start(h.ctx, c.start);
    std::size_t left = 0;
    h.frame(c.events, [&](tk::Ui& ui) {
      scale::keys(ui);
      // Counted inside the frame, straight after keys has removed what it used.
      left = ui.events().size();
    });
    EXPECT_FLOAT_EQ(h.ctx.zoom(), c.zoom);
    EXPECT_EQ(h.ctx.zoom_changes(), c.changed ? 1u : 0u);
    EXPECT_EQ(left, c.left);
  }
}

// The distance includes a margin of 4: a right edge at 110 in a view of 100 gives 10 + 4 = 14, and
// a left edge at -30 gives -34. A rectangle wider than the view is aligned at its start without
// the margin. Right to left turns the sign of x, so the same overrun gives -14.
TEST(Scale, IntoViewKeepsTheStartVisible) {
  struct Case {
    const char* name;
    tk::Rect r;
    bool rtl;
    tk::Vec2 d;
  } cases[] = {
      {"inside", {{10, 10}, {20, 20}}, false, {0, 0}},
      {"before", {{-30, 10}, {-20, 20}}, false, {-34, 0}},
      {"after", {{90, 95}, {110, 120}}, false, {14, 24}},
      {"wider than the view", {{50, 0}, {300, 10}}, false, {50, 0}},
      {"right to left", {{90, 10}, {110, 20}}, true, {-14, 0}},
  };
  const tk::Rect view{{0, 0}, {100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scale::into_view(c.r, view, c.rtl), c.d);
  }
}

TEST(Scale, FitWindowLeavesAMaximizedWindowAlone) {
  tktest::Harness h;
  auto& info = h.root().info();
  info.inner_rect = tk::Rect{{0, 0}, {3000, 3000}};
  info.outer_rect = tk::Rect{{0, 0}, {3000, 3000}};
  info.maximized = true;
  h.frame({}, [&](tk::Ui& ui) { scale::fit_window(ui, 600, 300); });
  // Even at 3000 by 3000, the maximized window must receive no command.
  EXPECT_TRUE(h.root().take_commands().empty());
}

}  // namespace
