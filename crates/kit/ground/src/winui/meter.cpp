/*
 * Paints a horizontal progress meter. meter_in limits the fraction to 0..1 and offers the work to
 * era_bar, which either paints the whole bar and returns true or returns false before drawing
 * anything. In the second case meter_in paints a plain rounded bar itself. Both paint the track
 * first, then the fill, then the edge.
 */
#include "skerrydownloadmanager/winui/meter.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "skerrydownloadmanager/theme/derive.hpp"
#include "skerrydownloadmanager/winui/button_look.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/progress_geometry.hpp"
#include "skerrydownloadmanager/winui/strokes.hpp"

namespace skerrydownloadmanager::winui {

namespace {

using palette::ButtonStyle;
using palette::Colour;
using palette::ProgressStyle;
using palette::Role;
using palette::Size;

Shine::Kind gloss_kind(ButtonStyle style) {
  if (style == ButtonStyle::luna) return Shine::luna;
  if (style == ButtonStyle::aqua) return Shine::aqua;
  return Shine::aero;
}

}  // namespace

// from and to are fractions of the inner width and are not clamped here. With mirrored set, the
// same distances are measured from the right side.
bool era_bar(Painter& p, tk::Rect rect, float from, float to, Colour colour, bool mirrored) {
  const Look l = look();
  const ProgressStyle style = l.theme->controls.progress;
  // Depends on the order of the enumerators: a style declared before blocks is left to the caller.
  if (style < ProgressStyle::blocks) return false;
  const bool blocks = style == ProgressStyle::blocks;
  const palette::Palette& pal = l.palette();
  const float w_edge = l.theme->sizes[Size::border];
  const float r = std::min(l.theme->sizes[blocks ? Size::radius_button : Size::radius],
                           std::floor(rect.height() / 2));
  const Colour track = pal[Role::meter_track];
  const std::array<ShineStop, 3> track_stops{
      {{0, derive::mix(track, pal[Role::meter_edge], 0.3f)}, {0.35f, track}, {1, track}}};
  fill_shaded_corners(p, rect, r, r, track_stops);

  // Blocks keep 2 more units clear inside the border. A rect 104 wide with a border of 1 leaves w
  // at 98, so a to of 0.5 ends at 49.
  const float i = w_edge + (blocks ? 2 : 0);
  const float left = rect.min.x + i;
  const float right = rect.max.x - i;
  const float w = right - left;
  const float s = std::round(from * w);
  const float e = std::round(to * w);
  const float top = rect.min.y + i;
  const float bottom = rect.max.y - i;
  if (w > 0 && s < e) {
    if (blocks) {
      const Colour gloss = pal[Role::gloss];
      const std::array<ShineStop, 3> stops{
          {{0, colour}, {0.45f, derive::mix(colour, gloss, 0.55f)}, {1, colour}}};
      for (const BlockSpan& b : progress_blocks(s, e, w, block_width(bottom - top))) {
        // Mirroring swaps the ends: with right at 101, a block from 0 to 8 covers 93 to 101.
        const float x0 = mirrored ? right - b.right : left + b.left;
        const float x1 = mirrored ? right - b.left : left + b.right;
        if (x1 > x0) fill_shaded_corners(p, {{x0, top}, {x1, bottom}}, 0, 0, stops);
      }
    } else {
      const auto stops =
          Shine::stops(gloss_kind(l.theme->controls.button), colour, pal[Role::gloss]);
      const tk::Rect fill = mirrored ? tk::Rect{{right - e, top}, {right - s, bottom}}
                                     : tk::Rect{{left + s, top}, {left + e, bottom}};
      // The fill lies inside the border, so its radius is smaller by the border's width and its
      // corners follow the edge.
      const float fr = std::max(r - w_edge, 0.0f);
      fill_shaded_corners(p, fill, fr, fr, stops);
    }
  }
  edge_inside(p, rect, std::clamp(std::round(r), 0.0f, 255.0f), w_edge, pal[Role::meter_edge]);
  return true;
}

void meter_in(Painter& p, tk::Rect rect, float fraction, Colour colour) {
  const Look l = look();
  const palette::Palette& pal = l.palette();
  const float g = std::floor(std::min(l.theme->sizes[Size::radius], rect.height() * 0.25f));
  // A fraction that is not a number shows nothing filled.
  fraction = fraction >= 0 ? std::min(fraction, 1.0f) : 0.0f;
  if (era_bar(p, rect, 0, fraction, colour, false)) return;
  const float w = l.theme->sizes[Size::border];
  fill_round(p, rect, g, pal[Role::meter_track]);
  // Rounding down keeps the bar from looking full too early: with 100 units inside the border,
  // 0.999 fills 99 and only 1 fills 100.
  const float f = std::floor(fraction * (rect.max.x - w - (rect.min.x + w)));
  if (f > 0)
    fill_round(p, {{rect.min.x + w, rect.min.y + w}, {rect.min.x + w + f, rect.max.y - w}},
               std::round(std::max(g - w, 0.0f)), colour);
  edge_inside(p, rect, g, w, pal[Role::meter_edge]);
}

}  // namespace skerrydownloadmanager::winui
