/*
 * Paints borders, lines, bars, buttons and check boxes into a small picture and checks single
 * pixels. A test first makes a theme current, then paints through the fixture, which runs one
 * window pass and turns the result into a picture. The theme is shared by the whole process, so it
 * has to be set before painting and put back afterwards. Many tests paint on an odd ground colour
 * to tell untouched pixels from painted ones.
 */
#include <gtest/gtest.h>

#include "canvas.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button_look.hpp"
#include "skerrydownloadmanager/winui/check_look.hpp"
#include "skerrydownloadmanager/winui/meter.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::winui {
namespace {

using canvas::rgb;
using palette::Role;

// The classic theme with the given control styles made current for one test.
class Painted : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a changed theme does not leak into the next test.
  ~Painted() override { theme::set(palette::classic()); }
  // The reference points into the current theme, not into the local t, which is gone on return.
  const palette::Palette& use(palette::Controls controls) {
    palette::Theme t = palette::classic();
    t.controls = controls;
    theme::set(t);
    return theme::current().light;
  }
  template <typename F>
  canvas::Picture paint(int w, int h, F&& body, canvas::Rgb ground = {255, 255, 255}) {
    // The pass ends before the picture is taken, and the body runs inside it, so locals it
    // captures by reference are filled when paint returns.
    window.pass({}, [&](tk::Ui& ui) {
      Painter p{ui, tk::Layer::Middle, {{0, 0}, {float(w), float(h)}}, axis()};
      body(p);
    });
    return window.picture(w, h, ground);
  }
  canvas::Window window;
};

TEST_F(Painted, GroupBoxLeavesItsGapOpen) {
  const palette::Palette& p = use({});
  const auto line = rgb(p[Role::group_line]);
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "mirrored" : "left to right");
    const auto pic = paint(100, 50, [&](Painter& pt) {
      auto surface = Surface::enter_if(rtl, 0, 100);
      // Mirrored within 100 points, the box from 5 to 80 becomes 20 to 95, so both runs compare
      // the same logical box.
      const tk::Rect rect = rtl ? tk::Rect{{20, 5}, {95, 45}} : tk::Rect{{5, 5}, {80, 45}};
      group_box(pt, rect, std::pair{10.0f, 60.0f});
    });
    // Logical columns 10..60 are screen columns 10..60, or 89..39 mirrored.
    auto col = [&](int c) { return rtl ? 99 - c : c; };
    EXPECT_EQ(pic.at(col(9), 5), line);
    EXPECT_NE(pic.at(col(10), 5), line);
    EXPECT_NE(pic.at(col(35), 5), line);
    EXPECT_NE(pic.at(col(60), 5), line);
    EXPECT_EQ(pic.at(col(61), 5), line);
  }
  const auto closed = paint(100, 50, [&](Painter& pt) {
    group_box(pt, {{5, 5}, {80, 45}}, std::nullopt);
  });
  // Points on all four sides, the top one at 35 lying where the gap was before. The rectangle's
  // far edges are exclusive, so the last painted column is 79 and the last row 44.
  for (const auto& [x, y] : {std::pair{5, 5}, {35, 5}, {79, 5}, {5, 30}, {79, 30}, {40, 44}}) {
    SCOPED_TRACE(x * 100 + y);
    EXPECT_EQ(closed.at(x, y), line);
  }
  // One point inside the bottom and top edges, to show that the line is a single point thick.
  EXPECT_NE(closed.at(40, 43), line);
  EXPECT_NE(closed.at(40, 6), line);
}

TEST_F(Painted, EtchedLineIsDarkAboveAndLightOnItsLastPointAndBelow) {
  const palette::Palette& p = use({});
  const auto shadow = rgb(p[Role::etch_shadow]), light = rgb(p[Role::etch_light]);
  // With equal colours the checks below could not tell the two rows apart.
  ASSERT_NE(shadow, light);
  const auto pic = paint(
      120, 10, [&](Painter& pt) { etched_h(pt, 10, 3, 100); }, canvas::Rgb{12, 34, 56});
  // A length of 100 from x = 10 covers 10 to 109. The dark row stops at 108, as its last point
  // belongs to the light line.
  for (int x = 10; x <= 108; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(pic.at(x, 3), shadow);
    EXPECT_EQ(pic.at(x, 4), light);
  }
  EXPECT_EQ(pic.at(109, 3), light);
  EXPECT_EQ(pic.at(109, 4), light);
  EXPECT_NE(pic.at(110, 3), light);
  EXPECT_NE(pic.at(9, 4), light);
}

// A share of 0.33 of the 100 points ends at 33, inside the block from 30 to 38, which is still
// painted whole.
TEST_F(Painted, BlocksStartOnTheirGridAndTheLastIsWhole) {
  use({.progress = palette::ProgressStyle::blocks});
  // Border 1 and the blocks' inset of 2: an inner span 100 wide, blocks 13 high and 8 wide.
  const palette::Colour red = palette::Colour::rgb(220, 0, 0);
  for (const bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored" : "from the left");
    bool painted = false;
    const auto pic = paint(120, 30, [&](Painter& pt) {
      painted = era_bar(pt, {{5, 5}, {111, 24}}, 0, 0.33f, red, mirrored);
    });
    EXPECT_TRUE(painted);
    // The inner span starts at 8 (ends at 108); a row near the blocks' bottom.
    auto is_block = [&](int i) {
      const int x = mirrored ? 107 - i : 8 + i;
      const auto c = pic.at(x, 19);
      // Accepts a range of reds, since a block may be shaded and need not match the given colour
      // exactly.
      return c[0] > 150 && c[1] < 80;
    };
    std::string seen;
    for (int i = 0; i < 50; ++i)
      seen += is_block(i) ? '#' : '.';
    EXPECT_EQ(seen, "########..########..########..########............");
  }
}

TEST_F(Painted, LineAndBarLeaveTheBarToTheCallerButPaintTheSameMeter) {
  const palette::Colour red = palette::Colour::rgb(220, 0, 0);
  std::vector<canvas::Rgb> meters;
  for (const auto style : {palette::ProgressStyle::line, palette::ProgressStyle::bar}) {
    use({.progress = style});
    // Starts as true so that the false below can only come from era_bar.
    bool painted = true;
    paint(10, 10, [&](Painter& pt) {
      painted = era_bar(pt, {{0, 0}, {10, 10}}, 0, 1, red, false);
    });
    EXPECT_FALSE(painted);
    // Has to be read before the next paint: a false result must also mean that no vertex was
    // added.
    EXPECT_EQ(window.host.list.VtxBuffer.Size, 0);
    meters = paint(60, 12, [&](Painter& pt) { meter_in(pt, {{0, 0}, {60, 12}}, 0.5f, red); }).px;
  }
  const palette::Palette& p = use({});
  // Shares outside 0 to 1 are clamped: 7 fills the meter and -1 leaves only the track. At 0.5 the
  // change lies near x = 30, so 20 and 40 are clear of it.
  const auto full = paint(60, 12, [&](Painter& pt) { meter_in(pt, {{0, 0}, {60, 12}}, 7, red); });
  const auto none = paint(60, 12, [&](Painter& pt) { meter_in(pt, {{0, 0}, {60, 12}}, -1, red); });
  const auto half = canvas::Picture{60, 12, meters};
  EXPECT_EQ(full.at(57, 6), rgb(red));
  EXPECT_EQ(none.at(2, 6), rgb(p[Role::meter_track]));
  EXPECT_EQ(half.at(20, 6), rgb(red));
  EXPECT_EQ(half.at(40, 6), rgb(p[Role::meter_track]));
}

TEST_F(Painted, AquaButtonIsACapsule) {
  use({.button = palette::ButtonStyle::aqua});
  const canvas::Rgb ground{12, 34, 56};
  const auto pic = paint(
      90, 30,
      [&](Painter& pt) {
        const ButtonColours c =
            button_colors_in(ButtonKind::normal, ButtonState::normal, theme::current().light,
                             palette::ButtonStyle::aqua);
        paint_button(pt, {{5, 3}, {80, 26}}, ButtonKind::normal, ButtonState::normal, c,
                     FacePart::push);
      },
      ground);
  // The corners, and a point just inside the first, must stay unpainted. The left edge at mid
  // height is checked below, so a button that is merely too small fails as well.
  for (const auto& [x, y] : {std::pair{5, 3}, {79, 3}, {5, 25}, {79, 25}, {6, 4}}) {
    SCOPED_TRACE(x * 100 + y);
    EXPECT_EQ(pic.at(x, y), ground);
  }
  EXPECT_NE(pic.at(42, 14), ground);
  EXPECT_NE(pic.at(5, 14), ground);
}

TEST_F(Painted, DisabledFluentBoxHasOnlyItsEdge) {
  const palette::Palette& p = use({});
  const canvas::Rgb ground{12, 34, 56};
  const auto pic = paint(
      20, 20,
      [&](Painter& pt) {
        check_box_glyph(pt, {{2, 2}, {15, 15}}, false, CheckState::disabled);
      },
      ground);
  // The middle shows the ground through, so the disabled box has no fill; the enabled box below
  // proves that this pixel is otherwise filled.
  EXPECT_EQ(pic.at(8, 8), ground);
  EXPECT_EQ(pic.at(8, 2), rgb(p[Role::check_border_disabled]));
  const auto enabled = paint(
      20, 20,
      [&](Painter& pt) {
        check_box_glyph(pt, {{2, 2}, {15, 15}}, false, CheckState::normal);
      },
      ground);
  EXPECT_EQ(enabled.at(8, 8), rgb(p[Role::check]));
}

TEST_F(Painted, LunaGlowOnlyWhenTheGlowShows) {
  // A hot luna box gets the glow ring inside its edge unless the glow is fully transparent.
  palette::Theme t = palette::classic();
  t.controls.check = palette::CheckStyle::luna;
  t.light[Role::button_glow] = palette::Colour::rgb(250, 200, 0);
  theme::set(t);
  auto ring_pixel = [&] {
    return paint(20, 20,
                 [&](Painter& pt) {
                   check_box_glyph(pt, {{2, 2}, {15, 15}}, false, CheckState::hot);
                 })
        .at(8, 3);
  };
  // Row 3 is the first one inside the edge at row 2, where the ring lies.
  EXPECT_EQ(ring_pixel(), (canvas::Rgb{250, 200, 0}));
  t.light[Role::button_glow] = palette::kTransparent;
  // Changing t alone does not reach the painter; the theme must be set again before the second
  // picture.
  theme::set(t);
  EXPECT_NE(ring_pixel(), (canvas::Rgb{250, 200, 0}));
}

}  // namespace
}  // namespace skerrydownloadmanager::winui
