/*
 * Paints the field backgrounds, borders and focus marks that text boxes and combo boxes sit on.
 * Colours and sizes are read from the current theme at each call, so nothing is kept between
 * frames. Straight parts are filled as strips and only the corners go through smoothed outlines;
 * the error frame and two of the focus styles reuse that same edge.
 */
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::winui {

namespace {

using palette::Role;
using palette::Size;

float corner(const Look& l) {
  return std::clamp(std::round(l.theme->sizes[Size::radius]), 0.f, 255.f);
}

// An edge `width` wide inside the rectangle: straight runs as whole-pixel strips, the
// rounded corners smoothed within their squares.
void edge(Painter& p, tk::Rect r, float width, float radius, palette::Colour c) {
  ImDrawList* list = p.list();
  if (!list || !(width > 0)) return;
  // The corner squares must be at least as large as the line is wide, or a square-cornered edge
  // (radius 0) would leave its corners unpainted.
  const float k = std::max(radius, width);
  solid(p.ui, {{r.min.x + k, r.min.y}, {r.max.x - k, r.min.y + width}}, c);
  solid(p.ui, {{r.min.x + k, r.max.y - width}, {r.max.x - k, r.max.y}}, c);
  solid(p.ui, {{r.min.x, r.min.y + k}, {r.min.x + width, r.max.y - k}}, c);
  solid(p.ui, {{r.max.x - width, r.min.y + k}, {r.max.x, r.max.y - k}}, c);
  // An outline is stroked around the middle of its path, so the path is moved in by half the width
  // to stay inside the rectangle. For width 2 and radius 4 it runs 1 unit inside with radius 3.
  const float half = width / 2;
  const tk::Rect corners[] = {{r.min, {r.min.x + k, r.min.y + k}},
                              {{r.max.x - k, r.min.y}, {r.max.x, r.min.y + k}},
                              {{r.min.x, r.max.y - k}, {r.min.x + k, r.max.y}},
                              {{r.max.x - k, r.max.y - k}, r.max}};
  for (const tk::Rect& q : corners) {
    // The whole rounded outline is drawn four times, each time clipped to one corner square, so it
    // never doubles the straight strips.
    list->PushClipRect({q.min.x, q.min.y}, {q.max.x, q.max.y}, true);
    list->AddRect({r.min.x + half, r.min.y + half}, {r.max.x - half, r.max.y - half},
                  vertex_colour(c), std::max(radius - half, 0.f), 0, width);
    list->PopClipRect();
  }
}

}  // namespace

void field_frame(Painter& p, tk::Rect rect, int state) {
  const Look l = look();
  const palette::Palette& pal = l.palette();
  // Read-only is the starting choice, so any state other than 0 and 1 ends up with it.
  Role bg = Role::field_readonly, border = Role::field_readonly_border,
       bottom = Role::field_readonly_border;
  if (state == kFieldEnabled)
    bg = Role::field, border = Role::field_border, bottom = Role::field_bottom;
  if (state == kFieldDisabled)
    bg = Role::field_disabled, border = Role::field_disabled_border,
    bottom = Role::field_disabled_border;
  const float r = corner(l);
  if (ImDrawList* list = p.list()) {
    list->AddRectFilled({rect.min.x, rect.min.y}, {rect.max.x, rect.max.y}, vertex_colour(pal[bg]),
                        r);
    edge(p, rect, l.theme->sizes[Size::border], r, pal[border]);
  }
  const float inset = l.theme->sizes[Size::radius];
  // Painted last, over the lower border, and kept clear of the rounded corners by the radius at
  // both ends.
  solid(p.ui, {{rect.min.x + inset, rect.max.y - 1}, {rect.max.x - inset, rect.max.y}},
        pal[bottom]);
}

void error_frame(Painter& p, tk::Rect rect) {
  const Look l = look();
  edge(p, rect, l.theme->sizes[Size::border], corner(l), l.palette()[Role::error]);
}

// The theme picks one of three marks: a ring 2 wide, the normal border in the accent colour, or a
// line along the bottom edge.
void focus_bottom(Painter& p, tk::Rect rect) {
  const Look l = look();
  const palette::Colour accent = l.palette()[Role::accent];
  const float r = corner(l);
  switch (l.theme->controls.field_focus) {
    case palette::FieldFocus::ring: {
      // All four channels are halved, alpha included: 255 becomes 128.
      auto half = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * 0.5)); };
      edge(p, rect, 2, r, {half(accent.r), half(accent.g), half(accent.b), half(accent.a)});
      return;
    }
    case palette::FieldFocus::border:
      edge(p, rect, l.theme->sizes[Size::border], r, accent);
      return;
    case palette::FieldFocus::line:
      break;
  }
  const float line = l.theme->sizes[Size::focus_line];
  // A straight line is a plain strip 1 unit in from each side; otherwise the line has to follow
  // the field's rounded lower corners.
  if (l.palette().focus_line_straight) {
    solid(p.ui, {{rect.min.x + 1, rect.max.y - line}, {rect.max.x - 1, rect.max.y}}, accent);
    return;
  }
  if (ImDrawList* list = p.list()) {
    // The whole rounded field in accent, seen only through its bottom strip.
    list->PushClipRect({rect.min.x, rect.max.y - line}, {rect.max.x, rect.max.y}, true);
    list->AddRectFilled({rect.min.x, rect.min.y}, {rect.max.x, rect.max.y}, vertex_colour(accent),
                        r);
    list->PopClipRect();
  }
}

}  // namespace skerrydownloadmanager::winui
