/*
 * Fills in the light and dark palettes and answers two questions about look: the text colour,
 * which follows an override or the palette's dark flag, and the alpha for a given coverage.
 */
#include "jvr_toolkit/visuals.hpp"

namespace tk {
namespace {

constexpr Colour grey(std::uint8_t v) {
  return {v, v, v, 255};
}

}  // namespace

Visuals Visuals::light() {
  Visuals v;
  v.panel_fill = grey(0xf0);
  v.window_fill = grey(0xf0);
  v.extreme_background = grey(0xff);
  v.faint_background = grey(0xf5);
  v.selection_fill = {0x90, 0xd1, 0xff, 255};
  v.selection_stroke = {1, {0x00, 0x53, 0x7d, 255}};
  v.window_stroke = {1, grey(0xbe)};
  v.noninteractive = {grey(0xf8), grey(0xf8), {1, grey(0xbe)}};
  v.inactive = {grey(0xe6), grey(0xe6), {0, grey(0xbe)}};
  v.hovered = {grey(0xdc), grey(0xdc), {1, grey(0x69)}};
  v.active = {grey(0xa5), grey(0xa5), {1, grey(0x00)}};
  v.open = {grey(0xdc), grey(0xdc), {1, grey(0xa0)}};
  return v;
}

Visuals Visuals::dark_default() {
  Visuals v;
  // text() reads this flag to choose its pale default, so it must agree with the dark fills below.
  v.dark = true;
  v.panel_fill = grey(0x1b);
  v.window_fill = grey(0x1b);
  v.extreme_background = grey(0x0a);
  v.faint_background = grey(0x05);
  v.selection_fill = {0x00, 0x5c, 0x80, 255};
  v.selection_stroke = {1, {0xc0, 0xde, 0xff, 255}};
  v.window_stroke = {1, grey(0x3c)};
  v.noninteractive = {grey(0x1b), grey(0x1b), {1, grey(0x3c)}};
  v.inactive = {grey(0x3c), grey(0x3c), {0, grey(0x3c)}};
  v.hovered = {grey(0x46), grey(0x46), {1, grey(0x96)}};
  v.active = {grey(0x37), grey(0x37), {1, grey(0xff)}};
  v.open = {grey(0x2d), grey(0x2d), {1, grey(0x3c)}};
  return v;
}

Colour Visuals::text() const {
  // An override wins over both defaults, even when it is fully transparent.
  if (text_override) return *text_override;
  return dark ? grey(0xdc) : grey(0x1e);
}

float Style::alpha_of(float c) const {
  // The fuller curve lifts the middle and keeps the ends: 0 stays 0, 0.5 becomes 0.75 and 1 stays
  // 1.
  return coverage == CoverageCurve::Fuller ? 2 * c - c * c : c;
}

}  // namespace tk
