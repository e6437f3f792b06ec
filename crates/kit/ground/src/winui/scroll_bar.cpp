/*
 * Handles and paints one scroll bar per frame. bar works out the thumb from the caller's offset,
 * turns a thumb drag or a press on an arrow or the track into a new offset, clamps it, and works
 * out the thumb again so that painting shows the result. Axis converts between screen positions
 * and positions along the bar, which lets hit tests and painting share their formulas across
 * vertical, horizontal and mirrored bars. Only the grab distance and the repeat state live in the
 * interface's memory; the offset stays with the caller.
 */
#include "skerrydownloadmanager/winui/scroll_bar.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/scroll_geometry.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/wheel.hpp"

namespace skerrydownloadmanager::scrollbar {

namespace {

using palette::Colour;
using palette::Role;

// Coverage bytes: (v − 23) / 126, and 23 paints nothing.
constexpr std::uint8_t kNone = 23;
// Rows run from the thumb's tip inwards, and paint uses the same table for both ends, counting
// back from the last position for the far one.
constexpr std::array<std::array<std::uint8_t, 6>, 4> kThumbEnd{{
    {23, 86, 141, 141, 94, 23},
    {94, 149, 149, 149, 149, 85},
    {141, 149, 149, 149, 149, 141},
    {149, 149, 149, 149, 149, 149},
}};
// Row 0 lies nearest the bar's end, so one table serves both arrows, read in opposite directions.
constexpr std::array<std::array<std::uint8_t, 8>, 6> kArrowMask{{
    {23, 23, 47, 134, 134, 47, 23, 23},
    {23, 27, 129, 149, 149, 129, 27, 23},
    {23, 92, 149, 149, 149, 149, 92, 23},
    {54, 149, 149, 149, 149, 149, 149, 54},
    {133, 149, 149, 149, 149, 149, 149, 133},
    {127, 149, 149, 149, 149, 149, 149, 128},
}};

enum class Part : std::uint8_t { none, first, second, thumb, track };

// Alpha is scaled together with the colour channels, and adding 0.5 before truncating rounds to
// nearest: 255 at half coverage gives 128.
Colour covered(Colour c, float coverage) {
  auto ch = [coverage](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::clamp(std::trunc(v * coverage + 0.5f), 0.0f, 255.0f));
  };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// Positions along the bar and across it, and the screen rectangles they stand for.
struct Axis {
  tk::Rect rect;
  bool vertical = true;
  bool from_right = false;  // a horizontal bar in a mirrored surface

  float length() const { return vertical ? rect.height() : rect.width(); }
  float along(tk::Pos2 p) const {
    if (vertical) return p.y - rect.min.y;
    return from_right ? rect.max.x - p.x : p.x - rect.min.x;
  }
  // Along a0..a1 and across c0..c1, all ends included.
  tk::Rect span(float a0, float a1, float c0, float c1) const {
    if (vertical)
      return {{rect.min.x + c0, rect.min.y + a0}, {rect.min.x + c1 + 1, rect.min.y + a1 + 1}};
    // On a mirrored bar, position 0 is the rightmost pixel: with rect.max.x at 100, positions 0 to
    // 3 cover x from 96 to 100.
    const float x0 = from_right ? rect.max.x - 1 - a1 : rect.min.x + a0;
    return {{x0, rect.min.y + c0}, {x0 + (a1 - a0) + 1, rect.min.y + c1 + 1}};
  }
};

void point(tk::Ui& ui, const Axis& ax, float a, float c, Colour colour, std::uint8_t v) {
  if (v == kNone) return;
  const float coverage = std::clamp((v - 23) / 126.0f, 0.0f, 1.0f);
  winui::solid(ui, ax.span(a, a, c, c), covered(colour, coverage));
}

// The arrow zones are tested before the thumb, so they win wherever the two would overlap.
Part part_at(float p, float f, const Thumb& t) {
  if (p < kArrow) return Part::first;
  if (p >= f - kArrow) return Part::second;
  if (t.start <= p && p <= t.last()) return Part::thumb;
  return Part::track;
}

void paint(tk::Ui& ui, const Axis& ax, const Thumb& t, Part pressed, Part hot, bool expanded) {
  const winui::Look l = winui::look();
  const palette::Palette& pal = l.palette();
  winui::solid(ui, ax.rect, pal[Role::scroll_track]);
  // A thumb of length 0 leaves a bare track, without arrows.
  if (t.length == 0) return;
  const float k = t.start, ke = t.last();
  const Colour thumb = pal[Role::scroll_thumb];
  // An overlay bar that is not expanded shows just a thin line, so the arrows and the hot and
  // pressed colours below do not apply to it.
  if (l.theme->controls.scroll == palette::ScrollStyle::overlay && !expanded) {
    winui::solid(ui, ax.span(k, ke, 8, 9), thumb);
    for (float a : {k, ke})
      for (float c : {8.0f, 9.0f})
        point(ui, ax, a, c, thumb, 23 + 110);
    return;
  }
  auto colour_of = [&](Part part) {
    if (pressed == part) return pal[Role::scroll_thumb_pressed];
    if (hot == part) return pal[Role::scroll_thumb_hot];
    return thumb;
  };
  const Colour tc = colour_of(Part::thumb);
  if (l.theme->controls.scroll == palette::ScrollStyle::classic) {
    winui::solid(ui, ax.span(k, ke, 2, 14), tc);
  } else {
    for (std::size_t row = 0; row < kThumbEnd.size(); ++row)
      for (std::size_t col = 0; col < kThumbEnd[row].size(); ++col) {
        const float c = 6.0f + static_cast<float>(col);
        point(ui, ax, k + static_cast<float>(row), c, tc, kThumbEnd[row][col]);
        point(ui, ax, ke - static_cast<float>(row), c, tc, kThumbEnd[row][col]);
      }
    // The masks cover four positions at each end and this fills what lies between: for k 17 and ke
    // 36 that is 21 to 32. A short thumb has no middle to fill.
    if (k + 4 <= ke - 4) winui::solid(ui, ax.span(k + 4, ke - 4, 6, 11), tc);
  }
  const float f = ax.length();
  const float first_at = ax.vertical ? 6 : 5;
  for (std::size_t row = 0; row < kArrowMask.size(); ++row)
    for (std::size_t col = 0; col < kArrowMask[row].size(); ++col) {
      const float c = 5.0f + static_cast<float>(col);
      const auto r = static_cast<float>(row);
      point(ui, ax, first_at + r, c, colour_of(Part::first), kArrowMask[row][col]);
      point(ui, ax, f - 6 - r, c, colour_of(Part::second), kArrowMask[row][col]);
    }
}

}  // namespace

// total, view, step and offset share one unit, whichever the caller scrolls by. An arrow moves by
// step and the track by view. The result is true whenever offset differs from its value on entry,
// even if clamping alone changed it.
bool bar(tk::Ui& ui, tk::Id id, tk::Rect rect, bool vertical, float total, float view, float step,
         float& offset) {
  const float entry = offset;
  const Axis ax{rect, vertical, !vertical && winui::axis().has_value()};
  const float f = ax.length();
  const tk::Response r = ui.interact(rect, id, tk::Sense{.click = true, .drag = true});
  const tk::Id grab_key = tk::Memory::control_key(id, winui::keys::kGrab);
  Thumb t = thumb(f, total, view, offset);

  const bool pressed_now = std::ranges::any_of(ui.events(), [](const tk::Event& e) {
    const auto* b = std::get_if<tk::ev::PointerButton>(&e);
    return b && b->pressed && b->button == tk::PointerButton::Primary;
  });
  // A drag can begin only in the frame of the primary press, so a press held on the track does not
  // turn into a drag when the thumb arrives under it. The stored distance from the thumb's start
  // keeps the thumb from jumping to the pointer.
  if (r.pointer_down && pressed_now && r.press_origin) {
    const float p = ax.along(*r.press_origin);
    if (t.start <= p && p < t.start + t.length) ui.memory().set(grab_key, p - t.start);
  }
  if (!r.pointer_down) ui.memory().remove(grab_key);
  const std::optional<float> grab = ui.memory().get<float>(grab_key);
  if (grab) {
    // Maps the thumb's free travel to the offset range: with a track of 100, a thumb of 20 and
    // max_offset 400, a thumb start 40 past the arrow gives 40 / 80 * 400 = 200. The length test
    // prevents a division by zero when the thumb fills the track.
    if (t.track > t.length && r.pointer_pos)
      offset = (ax.along(*r.pointer_pos) - *grab - kArrow) / (t.track - t.length) * t.max_offset;
  } else if (const bool was_held =
                 ui.memory().contains(tk::Memory::control_key(id, winui::keys::kRepeatAt));
             (winui::auto_repeat(ui, id, r) || (r.clicked && !was_held)) && r.pointer_pos) {
    // A press and its release within one frame were never seen held: the click acts once.
    const float p = ax.along(*r.pointer_pos);
    // No branch matches while the pointer is on the thumb, so a repeating track press stops once
    // the thumb reaches it.
    if (p < kArrow)
      offset -= step;
    else if (p >= f - kArrow)
      offset += step;
    else if (p < t.start)
      offset -= view;
    else if (p >= t.start + t.length)
      offset += view;
  }
  // std::clamp would let NaN through, so NaN becomes 0 first.
  offset = std::clamp(std::isnan(offset) ? 0.0f : offset, 0.0f, t.max_offset);
  t = thumb(f, total, view, offset);

  Part pressed = Part::none;
  if ((r.pointer_down || grab) && r.pointer_pos) {
    const float p = ax.along(*r.pointer_pos);
    // A grab keeps the thumb pressed even after the pointer has strayed over an arrow or off the
    // bar.
    if (grab || (t.start <= p && p <= t.last() && kArrow <= p && p < f - kArrow))
      pressed = Part::thumb;
    else if (p < kArrow)
      pressed = Part::first;
    else if (p >= f - kArrow)
      pressed = Part::second;
    else
      pressed = Part::track;
  }
  Part hot = Part::none;
  if (pressed == Part::none && r.hovered && r.pointer_pos)
    hot = part_at(ax.along(*r.pointer_pos), f, t);
  // Counting a grab as expanded stops an overlay bar from collapsing when a drag leaves its
  // rectangle.
  paint(ui, ax, t, pressed, hot, r.hovered || grab.has_value());
  return offset != entry;
}

void corner(tk::Ui& ui, float x, float y) {
  // Mirroring turns the right edge into the left one, hence the added thickness: with an axis
  // value of 500, x 480 becomes 20 - kThickness.
  if (const auto s = winui::axis()) x = *s - (x + kThickness);
  winui::solid(ui, {{x, y}, {x + kThickness, y + kThickness}},
               winui::look().palette()[Role::scroll_corner]);
}

}  // namespace skerrydownloadmanager::scrollbar
