/*
 * Draws one-point frames and lines, separator dots and tree arrows. On a mirrored surface these
 * functions reflect their x values about axis() themselves, because solid, disc and triangle draw
 * where they are told. The rectangle of a group box is the exception: it is used as given, and
 * only the gap in its top line is reflected.
 */
#include "skerrydownloadmanager/winui/structure.hpp"

#include <algorithm>

#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/strokes.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::winui {

namespace {

using palette::Role;

}  // namespace

void group_box(Painter& p, tk::Rect rect, std::optional<std::pair<float, float>> gap) {
  const palette::Colour c = look().palette()[Role::group_line];
  const float l = rect.min.x, t = rect.min.y, r = rect.max.x, b = rect.max.y;
  if (gap) {
    auto [first, last] = *gap;
    // The gap names its first and last pixel columns, both left free. With an axis of 400, columns
    // 10 to 50 become 389 to 349, so the ends swap and have to be sorted again below.
    if (const auto s = axis()) {
      first = *s - 1 - first;
      last = *s - 1 - last;
    }
    const float g0 = std::min(first, last), g1 = std::max(first, last);
    solid(p.ui, {{l, t}, {g0, t + 1}}, c);
    solid(p.ui, {{g1 + 1, t}, {r, t + 1}}, c);
  } else {
    solid(p.ui, {{l, t}, {r, t + 1}}, c);
  }
  solid(p.ui, {{l, t}, {l + 1, b}}, c);
  solid(p.ui, {{r - 1, t}, {r, b}}, c);
  solid(p.ui, {{l, b - 1}, {r, b}}, c);
}

void etched_h(Painter& p, float x, float y, float width) {
  const palette::Palette& pal = look().palette();
  if (const auto s = axis()) x = *s - (x + width);
  solid(p.ui, {{x, y}, {x + width - 1, y + 1}}, pal[Role::etch_shadow]);
  // The light end stays on the right when mirrored, since only the position is reflected and not
  // the shading.
  solid(p.ui, {{x + width - 1, y}, {x + width, y + 1}}, pal[Role::etch_light]);
  solid(p.ui, {{x, y + 1}, {x + width, y + 2}}, pal[Role::etch_light]);
}

tk::Rect separator_dot(Painter& p, float x, float y, palette::Colour colour) {
  // Reflects the left edge of a dot 3 wide: with an axis of 400, x 10 becomes 387 and the dot
  // covers 387 to 390.
  if (const auto s = axis()) x = *s - (x + 3);
  const tk::Rect r{{x, y - 4}, {x + 3, y - 1}};
  disc(p, r.center(), 1.5f, colour);
  return r;
}

void tree_expander(Painter& p, float x, float y, bool open) {
  const std::optional<float> s = axis();
  // Reflecting the corners one by one also turns the closed arrow round, so that it points left.
  auto at = [&](float px, float py) { return tk::Pos2{s ? *s - px : px, py}; };
  const palette::Colour c = look().palette()[Role::text_muted];
  if (open)
    triangle(p, at(x, y), at(x + 8, y), at(x + 4, y + 5), c);
  else
    triangle(p, at(x + 2, y - 1), at(x + 7, y + 3.5f), at(x + 2, y + 8), c);
}

}  // namespace skerrydownloadmanager::winui
