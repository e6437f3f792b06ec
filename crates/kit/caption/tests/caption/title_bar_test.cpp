/*
 * Tests the caption bar in two halves. The layout tests call the pure geometry functions with
 * fixed bars and compare exact coordinates. The TitleBar fixture runs whole passes through
 * title_bar on a context and viewport that persist between passes, then checks the returned result
 * or pixels rastered from the canvas. The theme set by a test decides the style, so each test sets
 * its own before the first pass.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "canvas.hpp"
#include "harness.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/winui/caption.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::winui::caption {
namespace {

using palette::CaptionStyle;
using palette::Role;

constexpr tk::Rect kBar{{0, 0}, {600, 32}};
// Listed from the window's edge inwards: cells are laid out in request order, so close comes first
// and sits at the outer end.
constexpr ButtonRequest kMainButtons[] = {
    {CaptionButton::close, true}, {CaptionButton::maximize, true}, {CaptionButton::minimize, true}};

struct Span {
  float left, right;
};

// The spans follow from margin and cell width, counted from the right edge at 600. Aero has a
// margin of 6, a 46-point close and 27-point others: 594 to 548, then 521, then 494.
TEST(CaptionLayout, CellsAndIconAreaOfEachStyle) {
  struct Case {
    CaptionStyle style;
    const char* name;
    Span close, maximize, minimize;
    bool icon;
  } cases[] = {
      {CaptionStyle::system, "system", {554, 600}, {508, 554}, {462, 508}, true},
      {CaptionStyle::metro, "metro", {554, 600}, {508, 554}, {462, 508}, true},
      {CaptionStyle::adwaita, "adwaita", {566, 596}, {536, 566}, {506, 536}, false},
      {CaptionStyle::breeze, "breeze", {570, 596}, {544, 570}, {518, 544}, true},
      {CaptionStyle::luna, "luna", {572, 595}, {549, 572}, {526, 549}, true},
      {CaptionStyle::aero, "aero", {548, 594}, {521, 548}, {494, 521}, true},
      {CaptionStyle::aqua, "aqua", {569, 592}, {546, 569}, {523, 546}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Style s = style_of(c.style);
    const auto rects = cells(kBar, s, kMainButtons, false);
    ASSERT_EQ(rects.size(), 3u);
    const Span want[] = {c.close, c.maximize, c.minimize};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(rects[i].min.x, want[i].left) << i;
      EXPECT_FLOAT_EQ(rects[i].max.x, want[i].right) << i;
      EXPECT_FLOAT_EQ(rects[i].min.y, 0);
      EXPECT_FLOAT_EQ(rects[i].max.y, 32);
    }
    const tk::Rect icon = icon_area(kBar, s, false);
    if (c.icon) {
      EXPECT_EQ(icon, (tk::Rect{{0, 0}, {32, 32}}));
    } else {
      // A style without an icon yields an empty area at the bar's corner, not an arbitrary
      // rectangle.
      EXPECT_EQ(icon.width(), 0);
      EXPECT_EQ(icon.height(), 0);
      EXPECT_EQ(icon.min, kBar.min);
    }
  }
}

TEST(CaptionLayout, MirroredBarsStartAtTheLeftAndKeepTheIconRight) {
  // The bar starts at (100, 10), so a formula that forgets the bar's origin fails. Mirrored, the
  // cells run from 100 + 6 = 106 to 152, then in two steps of 27 to 206, and the icon takes the
  // last 32 points before 500.
  const tk::Rect bar{{100, 10}, {500, 42}};
  const Style aero = style_of(CaptionStyle::aero);
  const auto rects = cells(bar, aero, kMainButtons, true);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_FLOAT_EQ(rects[0].min.x, 106);
  EXPECT_FLOAT_EQ(rects[0].max.x, 152);
  EXPECT_FLOAT_EQ(rects[1].min.x, 152);
  EXPECT_FLOAT_EQ(rects[2].max.x, 206);
  EXPECT_EQ(icon_area(bar, aero, true), (tk::Rect{{468, 10}, {500, 42}}));
  EXPECT_TRUE(cells(bar, aero, {}, true).empty());
}

// Mirrored system text ends at the icon room: 600 - 32 - 100 = 468. Pushed metro text would start
// at 100 if centred, but the buttons begin at 600 - 138 = 462, so it starts at 462 - 400 = 62.
// When the text fits nowhere, the bound on the icon's side wins: 12 normally, and 600 - 12 - 500 =
// 88 mirrored, although the buttons reach to 94.
TEST(CaptionLayout, TitlePlacement) {
  struct Case {
    const char* name;
    CaptionStyle style;
    bool rtl;
    float text, buttons;
    float left;
  } cases[] = {
      // Uncentred: after the icon room, or ending before it when mirrored.
      {"system", CaptionStyle::system, false, 100, 138, 32},
      {"system mirrored", CaptionStyle::system, true, 100, 138, 468},
      // Centred on the bar while it fits between the icon room and the buttons.
      {"metro centred", CaptionStyle::metro, false, 100, 138, 250},
      // A wide text is pushed left of the buttons.
      {"metro pushed", CaptionStyle::metro, false, 400, 138, 62},
      // No icon: 12 points of room; bounds that cross each other still hold the centre.
      {"adwaita too wide", CaptionStyle::adwaita, false, 560, 94, 12},
      {"adwaita mirrored", CaptionStyle::adwaita, true, 500, 94, 88},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(title_left(kBar, style_of(c.style), c.rtl, c.text, c.buttons), c.left);
  }
}

TEST(CaptionLayout, ButtonNamesAndIconKeys) {
  EXPECT_EQ(name_of(CaptionButton::to_tray), "Hide to the notification area");
  EXPECT_EQ(icon_key(CaptionButton::maximize, false), "ui-maximize");
  EXPECT_EQ(icon_key(CaptionButton::maximize, true), "ui-restore");
  // All four channels are scaled, alpha included, and rounded: 255 * 0.9 = 229.5 becomes 230.
  EXPECT_EQ(times({200, 100, 10, 255}, 0.9f), (palette::Colour{180, 90, 9, 230}));
}

// A theme whose inactive caption colour is given or left transparent.
palette::Theme with_inactive(palette::CaptionStyle style, palette::Colour inactive) {
  // Only the light palette is changed, and the tests compare against its colours. Bar and button
  // colours are far apart, so a single pixel tells which of them was painted.
  palette::Theme t = palette::classic();
  t.id = "caption-test";
  t.controls.caption = style;
  t.light[Role::caption] = palette::Colour::rgb(10, 20, 200);
  t.light[Role::caption_inactive] = inactive;
  t.light[Role::caption_button] = palette::Colour::rgb(0, 200, 0);
  return t;
}

// One window run pass by pass without a native window, drawn into a canvas.
class TitleBar : public ::testing::Test {
 protected:
  // The title is measured and shortened in each pass, so the fonts are loaded before any pass
  // runs.
  TitleBar() { theme::load_fonts_for(ctx, "en", false); }
  template <typename F>
  void pass(std::vector<tk::Event> events, F&& body) {
    // Without this the raster would also contain the drawing of earlier passes.
    host.clear();
    vp.begin_pass(std::move(events), 0);
    tk::Ui ui{ctx, vp, &host};
    body(ui);
    vp.end_pass();
  }
  BarResult bar(std::vector<tk::Event> events, std::span<const ButtonRequest> req = kMainButtons) {
    BarResult out;
    pass(std::move(events), [&](tk::Ui& ui) { out = title_bar(ui, kBar, "Title", req); });
    return out;
  }
  // Move, press and release on a point, a pass each.
  std::optional<CaptionButton> click(float x, float y,
                                     std::span<const ButtonRequest> req = kMainButtons) {
    // The three events go in separate passes, so the click depends on the press being remembered
    // in the context or viewport until the release. Only the last pass's result is returned.
    bar({tktest::move(x, y)}, req);
    bar({tktest::down(x, y)}, req);
    return bar({tktest::up(x, y)}, req).clicked;
  }

  tk::Context ctx{[](tk::LogLevel, std::string_view) {}};
  tk::ViewportState vp{tk::Id::of("window")};
  canvas::Host host;
};

TEST_F(TitleBar, AClickReportsItsButtonOnceAndDisabledButtonsNever) {
  theme::set(*palette::builtin("aero"));
  // Under aero, x 570 lies in the close cell (548 to 594) and x 530 in the second cell (521 to
  // 548).
  EXPECT_EQ(click(570, 10), CaptionButton::close);
  EXPECT_EQ(bar({}).clicked, std::nullopt);
  EXPECT_EQ(click(530, 10), CaptionButton::maximize);
  // With two requests the disabled minimize takes the second cell, so the same x of 530 now lands
  // on it.
  constexpr ButtonRequest disabled[] = {{CaptionButton::close, true},
                                        {CaptionButton::minimize, false}};
  EXPECT_EQ(click(530, 10, disabled), std::nullopt);
  // The bar beside the buttons is no button.
  EXPECT_EQ(click(300, 10), std::nullopt);
  const BarResult none = bar({}, {});
  EXPECT_TRUE(none.buttons.empty());
  EXPECT_EQ(none.bar, kBar);
}

TEST_F(TitleBar, TheMaximizeStateLastsOneCall) {
  theme::set(with_inactive(CaptionStyle::system, palette::kTransparent));
  const auto maximize_cell = [&] {
    const auto px = host.raster(600, 32, {0, 0, 0});
    // Row 4, column 520 lies in the maximize cell (508 to 554), near its top left and away from
    // the glyph in the middle, so it shows the cell's background.
    return px[static_cast<std::size_t>(4 * 600 + 520)];
  };
  bar({});
  const auto idle = maximize_cell();
  // Set by hand with no pointer event, so the highlight can come from this state alone. The third
  // pass then shows that it did not persist.
  FRAME_MAX = {.hovered = true, .pressed = false};
  bar({});
  EXPECT_NE(maximize_cell(), idle) << "a hovered system button lights up";
  EXPECT_EQ(FRAME_MAX, MaxState{});
  bar({});
  EXPECT_EQ(maximize_cell(), idle);
}

TEST_F(TitleBar, InactiveWindowsUseTheInactiveColourUnlessItIsTransparent) {
  struct Case {
    const char* name;
    std::optional<bool> focused;
    palette::Colour inactive;
    palette::Colour want;
  } cases[] = {
      {"focused", true, palette::Colour::rgb(90, 90, 90), palette::Colour::rgb(10, 20, 200)},
      {"unknown focus", std::nullopt, palette::Colour::rgb(90, 90, 90),
       palette::Colour::rgb(10, 20, 200)},
      {"unfocused", false, palette::Colour::rgb(90, 90, 90), palette::Colour::rgb(90, 90, 90)},
      {"unfocused, transparent", false, palette::kTransparent, palette::Colour::rgb(10, 20, 200)},
  };
  // Metro fills its bar with one flat colour, so the result can be compared exactly; a gradient
  // would report its first stop. A transparent inactive colour falls back to the active one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    theme::set(with_inactive(CaptionStyle::metro, c.inactive));
    vp.info().focused = c.focused;
    EXPECT_EQ(bar({}).bar_colour, c.want);
  }
}

TEST_F(TitleBar, RoundStylesShowIdleCirclesOnlyOnEnabledButtons) {
  theme::set(with_inactive(CaptionStyle::adwaita, palette::kTransparent));
  constexpr ButtonRequest req[] = {{CaptionButton::close, true}, {CaptionButton::minimize, false}};
  const BarResult r = bar({}, req);
  ASSERT_EQ(r.buttons.size(), 2u);
  const auto px = host.raster(600, 32, {0, 0, 0});
  // Inside the circle, away from the glyph's strokes.
  const auto at = [&](const tk::Rect& cell) {
    // Eight points right of the cell's centre on the middle row: x 589 for close (566 to 596) and
    // 559 for minimize (536 to 566). The disabled button has no circle, so the bar colour shows
    // there.
    const int x = int((cell.min.x + cell.max.x) / 2) + 8;
    return px[static_cast<std::size_t>(16 * 600 + x)];
  };
  EXPECT_EQ(at(r.buttons[0]), (canvas::Rgb{0, 200, 0}));
  EXPECT_EQ(at(r.buttons[1]), (canvas::Rgb{10, 20, 200}));
  EXPECT_EQ(r.icon_area.width(), 0);
}

TEST_F(TitleBar, TheTestSwitchDrawsUnfocusedWindowsActive) {
  // The switch is read once per process, and earlier tests may already have read it. This style
  // starts the test binary afresh for the child, where the variable is set before the first bar is
  // drawn, and the child's exit code carries the verdict back.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("JVR_TEST_ACTIVE", "", 1);
        theme::set(with_inactive(CaptionStyle::metro, palette::Colour::rgb(90, 90, 90)));
        vp.info().focused = false;
        std::exit(bar({}).bar_colour == palette::Colour::rgb(10, 20, 200) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace skerrydownloadmanager::winui::caption
