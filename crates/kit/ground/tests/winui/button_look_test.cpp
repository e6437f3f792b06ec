/*
 * Tests the values behind a button's look without drawing anything: its colours by kind, state and
 * style, the stops of its shine, the slices of a shaded rounded rectangle and its corner radius.
 * Each function under test returns plain data that is compared with expected numbers or palette
 * roles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "skerrydownloadmanager/theme/derive.hpp"
#include "skerrydownloadmanager/winui/button_look.hpp"

namespace skerrydownloadmanager::winui {
namespace {

using palette::ButtonStyle;
using palette::Colour;
using palette::Role;

// Every role its own colour, so a wrong role shows.
palette::Palette distinct() {
  palette::Palette p;
  // The index goes into red and its complement into green, so role 3 is (3, 252, 40). The colours
  // stay distinct for up to 256 roles.
  for (std::size_t i = 0; i < p.roles.size(); ++i)
    p.roles[i] = Colour::rgb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 40);
  return p;
}

// The rows cover the exceptions as well as the plain roles. Breeze when hot and aero when pressed
// put the accent on border and bottom, and for breeze this outranks the border of a default
// button. Pressed fluent buttons draw the bottom in the border colour. An aqua default button
// borrows the accent button's colours, with a border shaded from its face.
TEST(ButtonColours, ByKindStateAndStyle) {
  const palette::Palette p = distinct();
  // Expected for both face and border, so a hot accent button shows no separate outline.
  const Colour accent_hot = p[Role::button_accent_hot];
  struct Case {
    const char* name;
    ButtonKind kind;
    ButtonState state;
    ButtonStyle style;
    // The rows give the face first, then the border, the bottom edge and the text.
    ButtonColours want;
  } cases[] = {
      {"normal",
       ButtonKind::normal,
       ButtonState::normal,
       ButtonStyle::fluent,
       {p[Role::button], p[Role::button_border], p[Role::button_bottom], p[Role::button_text]}},
      {"hot",
       ButtonKind::normal,
       ButtonState::hot,
       ButtonStyle::luna,
       {p[Role::button_hot], p[Role::button_border], p[Role::button_bottom], p[Role::button_text]}},
      {"pressed: the bottom takes the border",
       ButtonKind::normal,
       ButtonState::pressed,
       ButtonStyle::fluent,
       {p[Role::button_pressed], p[Role::button_border], p[Role::button_border],
        p[Role::button_text_pressed]}},
      {"breeze hot takes the accent",
       ButtonKind::default_,
       ButtonState::hot,
       ButtonStyle::breeze,
       {p[Role::button_hot], p[Role::accent], p[Role::accent], p[Role::button_text]}},
      {"aero pressed takes the accent",
       ButtonKind::normal,
       ButtonState::pressed,
       ButtonStyle::aero,
       {p[Role::button_pressed], p[Role::accent], p[Role::accent], p[Role::button_text_pressed]}},
      {"default",
       ButtonKind::default_,
       ButtonState::normal,
       ButtonStyle::luna,
       {p[Role::button], p[Role::button_default_border], p[Role::button_default_bottom],
        p[Role::button_text]}},
      {"disabled",
       ButtonKind::disabled,
       ButtonState::disabled,
       ButtonStyle::fluent,
       {p[Role::button_disabled], p[Role::button_disabled_border], p[Role::button_disabled_border],
        p[Role::text_disabled]}},
      {"accent",
       ButtonKind::accent,
       ButtonState::hot,
       ButtonStyle::fluent,
       {accent_hot, accent_hot, p[Role::button_accent_bottom], p[Role::button_accent_text]}},
      {"accent pressed",
       ButtonKind::accent,
       ButtonState::pressed,
       ButtonStyle::breeze,
       {p[Role::button_accent_pressed], p[Role::button_accent_pressed],
        p[Role::button_accent_pressed], p[Role::button_accent_text_pressed]}},
      {"aqua default is filled with the accent",
       ButtonKind::default_,
       ButtonState::normal,
       ButtonStyle::aqua,
       {p[Role::button_accent], derive::shade(p[Role::button_accent], -0.12f),
        p[Role::button_accent_bottom], p[Role::button_accent_text]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(button_colors_in(c.kind, c.state, p, c.style), c.want);
  }
}

// A stop is a position from 0 at the top to 1 at the bottom, with its colour. Luna starts with
// 0.85 of gloss, has 0.2 left at position 0.85 and ends in the plain base.
TEST(Shine, StopsMixTowardsTheGloss) {
  const Colour base = Colour::rgb(40, 80, 160);
  const Colour gloss = Colour::rgb(255, 255, 255);
  auto mix = [&](float t) { return derive::mix(base, gloss, t); };
  const auto luna = Shine::stops(Shine::luna, base, gloss);
  EXPECT_EQ(luna[0], (ShineStop{0, mix(0.85f)}));
  EXPECT_EQ(luna[2], (ShineStop{0.85f, mix(0.2f)}));
  EXPECT_EQ(luna[3], (ShineStop{1, base}));
  // Aero and aqua have a hard edge across the middle.
  const auto aero = Shine::stops(Shine::aero, base, gloss);
  // Two stops at one position with different colours leave the gradient no length to blend over,
  // which makes the edge.
  EXPECT_EQ(aero[1].at, aero[2].at);
  EXPECT_NE(aero[1].colour, aero[2].colour);
  const auto aqua = Shine::stops(Shine::aqua, base, gloss);
  // Aqua reaches the plain base at the middle and then brightens again towards the bottom.
  EXPECT_EQ(aqua[2], (ShineStop{0.5f, base}));
  EXPECT_EQ(aqua[3], (ShineStop{1, mix(0.45f)}));
}

// The rectangle is 20 high with a radius of 5 at top and bottom, so the corner zones run from 20
// to 25 and from 35 to 40, with one straight piece between them. The colour runs from red to blue
// over the whole height, not zone by zone.
TEST(ShadedFill, CornersCurveInAndColoursFollowTheStops) {
  const Colour top = Colour::rgb(200, 0, 0);
  const Colour bottom = Colour::rgb(0, 0, 200);
  const std::vector<ShineStop> stops{{0, top}, {1, bottom}};
  const tk::Rect rect{{10, 20}, {50, 40}};
  const auto slices = shade_slices(rect, 5, 5, stops);
  // Stops the test here when there are no slices, since front and back need at least one.
  ASSERT_FALSE(slices.empty());
  EXPECT_EQ(slices.front().top, 20);
  EXPECT_EQ(slices.back().bottom, 40);
  EXPECT_EQ(slices.front().inset_top, 5);  // the corner's outermost row
  EXPECT_EQ(slices.back().inset_bottom, 5);
  EXPECT_EQ(slices.front().upper, top);
  EXPECT_EQ(slices.back().lower, bottom);
  for (std::size_t i = 0; i + 1 < slices.size(); ++i) {
    SCOPED_TRACE(i);
    // The mesh has no gaps or overlaps, and rows inside the corners are cut at whole points.
    EXPECT_EQ(slices[i].bottom, slices[i + 1].top);
    // Neighbouring slices share their inset, so the sides have no steps.
    EXPECT_EQ(slices[i].inset_bottom, slices[i + 1].inset_top);
    if (slices[i].bottom < 25 || slices[i].top > 35) {
      EXPECT_EQ(slices[i].bottom - slices[i].top, 1);
    }
  }
  // Between the corner zones the sides are straight.
  bool middle = false;
  // The flag proves that this slice exists; without it the loop would pass when no slice matched.
  for (const ShadeSlice& s : slices)
    if (s.top == 25 && s.bottom == 35) {
      middle = true;
      EXPECT_EQ(s.inset_top, 0);
      EXPECT_EQ(s.inset_bottom, 0);
      // At 25 the colour is 5 / 20 = 0.25 of the way down: red is 200 * 0.75 = 150 and blue 200 *
      // 0.25 = 50.
      EXPECT_EQ(s.upper, Colour::rgb(150, 0, 50));
    }
  EXPECT_TRUE(middle);
}

TEST(ShadedFill, EdgeCases) {
  const std::vector<ShineStop> one{{0.5f, Colour::rgb(1, 2, 3)}};
  // A single stop is framed at both ends and fills the whole height in its colour.
  const auto slices = shade_slices({{0, 0}, {10, 10}}, 0, 0, one);
  ASSERT_FALSE(slices.empty());
  EXPECT_EQ(slices.front().top, 0);
  EXPECT_EQ(slices.back().bottom, 10);
  for (const ShadeSlice& s : slices)
    EXPECT_EQ(s.lower, one[0].colour);
  // Without stops there is no colour to fill with, and without width no area, so both calls return
  // no slices.
  EXPECT_TRUE(shade_slices({{0, 0}, {10, 10}}, 2, 2, {}).empty());
  EXPECT_TRUE(shade_slices({{0, 0}, {0, 10}}, 2, 2, one).empty());
  // A radius larger than half the short side is clamped to it.
  const auto pill = shade_slices({{0, 0}, {40, 10}}, 30, 30, one);
  // The short side is 10, so the radius of 30 becomes 5 and the ends form half circles.
  EXPECT_EQ(pill.front().inset_top, 5);
}

// Only a push button in aqua becomes a pill: half of 23 is 11.5, and the expected radius is the
// whole number 11. An aqua drop-down of the same height keeps the radius of 3.
TEST(ButtonRadius, ByPartAndStyle) {
  palette::Sizes sizes;
  sizes[palette::Size::radius] = 3;
  // Differs from the plain radius so that a mix-up shows, and its fraction shows that the result
  // is rounded: 4.4 becomes 4.
  sizes[palette::Size::radius_button] = 4.4f;
  struct Case {
    FacePart part;
    ButtonStyle style;
    float height, want;
  } cases[] = {
      {FacePart::push, ButtonStyle::aqua, 23, 11},
      {FacePart::push, ButtonStyle::fluent, 23, 3},
      {FacePart::push, ButtonStyle::luna, 23, 4},
      {FacePart::push, ButtonStyle::aero, 23, 4},
      {FacePart::small, ButtonStyle::aqua, 6, 2},
      {FacePart::small, ButtonStyle::breeze, 20, 3},
      {FacePart::drop_down, ButtonStyle::aqua, 23, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_EQ(button_radius(c.part, c.style, sizes, c.height), c.want);
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::winui
