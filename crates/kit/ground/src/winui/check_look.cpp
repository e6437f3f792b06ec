#include "skerrydownloadmanager/winui/check_look.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "skerrydownloadmanager/theme/derive.hpp"
#include "skerrydownloadmanager/winui/button_look.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/strokes.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::winui {

namespace {

using palette::CheckStyle;
using palette::Colour;
using palette::Role;
using palette::Size;

// Values that name no state draw as normal.
CheckState known(CheckState s) {
  switch (s) {
    case CheckState::hot:
    case CheckState::pressed:
    case CheckState::disabled:
      return s;
    default:
      return CheckState::normal;
  }
}

float whole_radius(float r) {
  return std::clamp(std::round(r), 0.0f, 255.0f);
}

tk::Rect inset(tk::Rect r, float by) {
  return {{r.min.x + by, r.min.y + by}, {r.max.x - by, r.max.y - by}};
}

tk::Pos2 centre_of(tk::Rect box) {
  return {box.min.x + 6.5f, box.min.y + 6.5f};
}

// Tick points as offsets from the box's top-left corner.
void tick(Painter& p, tk::Rect box, std::array<tk::Pos2, 3> at, float width, Colour c) {
  for (tk::Pos2& q : at)
    q = {box.min.x + q.x, box.min.y + q.y};
  polyline(p, at, width, c);
}

void gradient(Painter& p, tk::Rect r, float radius, Colour top, Colour bottom) {
  const std::array<ShineStop, 2> stops{{{0, top}, {1, bottom}}};
  fill_shaded_corners(p, r, radius, radius, stops);
}

// The luna and aero mark: a shaded dot for a radio, a tick for a check box.
void era_mark(Painter& p, tk::Rect box, bool radio, float width, Colour c, Colour gloss) {
  if (radio) {
    const tk::Pos2 m = centre_of(box);
    gradient(p, {{m.x - 2.5f, m.y - 2.5f}, {m.x + 2.5f, m.y + 2.5f}}, 2.5f,
             derive::mix(c, gloss, 0.45f), c);
    return;
  }
  tick(p, box, {{{3, 6}, {5.5f, 8.5f}, {10, 3.5f}}}, width, c);
}

}  // namespace

BoxColours fluent_box(CheckState state, const palette::Palette& p) {
  switch (known(state)) {
    case CheckState::hot:
      return {true, p[Role::check_hot], p[Role::check_border_hot]};
    case CheckState::pressed:
      return {true, p[Role::check_pressed], p[Role::check_border_pressed]};
    case CheckState::disabled:
      return {false, {}, p[Role::check_border_disabled]};
    default:
      return {true, p[Role::check], p[Role::check_border]};
  }
}

Colour fluent_accent(CheckState state, const palette::Palette& p) {
  switch (known(state)) {
    case CheckState::hot:
      return p[Role::check_on_hot];
    case CheckState::pressed:
      return p[Role::check_on_pressed];
    case CheckState::disabled:
      return p[Role::check_on_disabled];
    default:
      return p[Role::check_on];
  }
}

BoxColours breeze_box(CheckState state, bool on, const palette::Palette& p) {
  BoxColours b = fluent_box(state, p);
  state = known(state);
  if (state == CheckState::disabled) {
    if (on) b.edge = p[Role::check_on_disabled];
    return b;
  }
  if (on) {
    const Colour accent = fluent_accent(state, p);
    b.edge = accent;
    if (b.has_face) b.face = derive::mix(b.face, accent, 0.3f);
  } else if (state == CheckState::hot || state == CheckState::pressed) {
    b.edge = p[Role::check_on_hot];
  }
  return b;
}

BoxColours fluent_box(CheckState state) {
  return fluent_box(state, look().palette());
}
Colour fluent_accent(CheckState state) {
  return fluent_accent(state, look().palette());
}
BoxColours breeze_box(CheckState state, bool on) {
  return breeze_box(state, on, look().palette());
}

bool era_check(Painter& p, tk::Rect box, bool on, CheckState state, bool radio) {
  const Look l = look();
  const CheckStyle style = l.theme->controls.check;
  if (style <= CheckStyle::breeze) return false;
  const palette::Palette& pal = l.palette();
  state = known(state);
  const bool disabled = state == CheckState::disabled;
  const float f = radio ? 6.5f : l.theme->sizes[Size::radius_check];
  const float w = l.theme->sizes[Size::border];
  const BoxColours b = fluent_box(state, pal);
  Colour base = b.has_face ? b.face : pal[Role::field_disabled];
  const Colour gloss = pal[Role::gloss];

  if (style == CheckStyle::luna) {
    const tk::Rect inner = inset(box, w);
    gradient(p, inner, std::max(f - w, 0.0f), derive::mix(base, b.edge, 0.18f), base);
    const Colour glow = pal[Role::button_glow];
    if (state == CheckState::hot && glow.a != 0) {
      edge_inside(p, inner, whole_radius(std::max(f - 1, 0.0f)), w, glow);
      edge_inside(p, inset(inner, 1), whole_radius(std::max(f - 2, 0.0f)), w, glow);
    }
    edge_inside(p, box, whole_radius(f), w, b.edge);
    if (on)
      era_mark(p, box, radio, 2.5f,
               disabled ? pal[Role::check_on_disabled] : fluent_accent(state, pal), gloss);
    return true;
  }
  if (style == CheckStyle::aero) {
    fill_round(p, box, whole_radius(f), pal[Role::field]);
    edge_inside(p, box, whole_radius(f), w, b.edge);
    if (!(on && radio)) {
      gradient(p, inset(box, 3), radio ? 3.5f : 0.0f, derive::mix(base, b.edge, 0.35f), base);
      if (!on) return true;
    }
    const Colour mark = disabled ? pal[Role::check_on_disabled]
                        : radio  ? fluent_accent(state, pal)
                                 : pal[Role::check_mark];
    era_mark(p, box, radio, 2, mark, gloss);
    return true;
  }
  // "aqua", and any style number past it.
  if (on && !disabled) base = fluent_accent(state, pal);
  const auto stops = Shine::stops(Shine::aqua, base, gloss);
  fill_shaded_corners(p, box, f, f, stops);
  if (!on) {
    edge_inside(p, box, f, w, b.edge);
    return true;
  }
  Colour mark = pal[Role::check_mark];
  if (disabled) {
    edge_inside(p, box, f, w, b.edge);
    mark = pal[Role::check_on_disabled];
  } else {
    edge_inside(p, box, f, w, derive::shade(base, -0.15f));
  }
  if (radio)
    disc(p, centre_of(box), 2.5f, mark);
  else
    tick(p, box, {{{3, 6}, {5.5f, 8.5f}, {10, 3.5f}}}, 2, mark);
  return true;
}

void check_box_glyph(Painter& p, tk::Rect box, bool ticked, CheckState state) {
  if (era_check(p, box, ticked, state, false)) return;
  const Look l = look();
  const palette::Palette& pal = l.palette();
  state = known(state);
  const bool disabled = state == CheckState::disabled;
  const float r = whole_radius(l.theme->sizes[Size::radius_check]);
  const float w = l.theme->sizes[Size::border];
  const BoxColours b = fluent_box(state, pal);
  auto face = [&](const BoxColours& c) {
    if (c.has_face) fill_round(p, box, r, c.face);
  };
  switch (l.theme->controls.check) {
    case CheckStyle::fluent:
      if (ticked) {
        fill_round(p, box, r, fluent_accent(state, pal));
        tick(p, box, {{{3, 6.5f}, {5.5f, 9}, {10, 3.5f}}}, 1.4f, pal[Role::check_mark]);
      } else {
        face(b);
        edge_inside(p, box, r, w, b.edge);
      }
      return;
    case CheckStyle::square: {
      face(b);
      const bool lit = state == CheckState::hot || state == CheckState::pressed;
      edge_inside(p, box, r, w, lit ? pal[Role::accent] : b.edge);
      if (ticked)
        tick(p, box, {{{2.5f, 6.5f}, {5.5f, 9.5f}, {10.5f, 3}}}, 2,
             disabled ? pal[Role::check_on_disabled] : fluent_accent(state, pal));
      return;
    }
    case CheckStyle::adwaita:
      if (ticked) {
        fill_round(p, box, r, fluent_accent(state, pal));
        tick(p, box, {{{3, 6.5f}, {5.5f, 9}, {10, 4}}}, 2, pal[Role::check_mark]);
      } else {
        face(b);
        edge_inside(p, box, r, 2, b.edge);
      }
      return;
    default: {  // "breeze"
      const BoxColours bb = breeze_box(state, ticked, pal);
      face(bb);
      edge_inside(p, box, r, w, bb.edge);
      if (ticked)
        tick(p, box, {{{3, 6.5f}, {5.5f, 9}, {10, 4}}}, 2,
             disabled ? pal[Role::check_on_disabled] : pal[Role::check_mark]);
      return;
    }
  }
}

void radio_glyph(Painter& p, tk::Rect box, bool selected, CheckState state) {
  const tk::Pos2 c = centre_of(box);
  if (era_check(p, {{c.x - 6.5f, c.y - 6.5f}, {c.x + 6.5f, c.y + 6.5f}}, selected, state, true))
    return;
  const Look l = look();
  const palette::Palette& pal = l.palette();
  state = known(state);
  const CheckStyle style = l.theme->controls.check;
  if (style == CheckStyle::breeze) {
    const BoxColours b = breeze_box(state, selected, pal);
    if (b.has_face) disc(p, c, 6, b.face);
    ring(p, c, 6, 1, b.edge);
    if (selected)
      disc(p, c, 2.5f,
           state == CheckState::disabled ? pal[Role::check_on_disabled] : pal[Role::check_mark]);
    return;
  }
  if (selected) {
    disc(p, c, 6.5f, fluent_accent(state, pal));
    const float dot = state == CheckState::hot ? 3.1f : state == CheckState::pressed ? 2.1f : 2.6f;
    disc(p, c, dot, pal[Role::check_mark]);
    return;
  }
  const BoxColours b = fluent_box(state, pal);
  if (b.has_face) disc(p, c, 6, b.face);
  if (style == CheckStyle::adwaita) {
    ring(p, c, 5.5f, 2, b.edge);
    return;
  }
  ring(p, c, 6, 1, b.edge);
  if (state == CheckState::pressed) disc(p, c, 2.1f, b.edge);
}

void row_check_mixed(Painter& p, float x, float y) {
  const Look l = look();
  const palette::Palette& pal = l.palette();
  float left = x;
  if (const auto s = axis()) left = *s - (x + kCheckBox);
  const tk::Rect box{{left, y}, {left + kCheckBox, y + kCheckBox}};
  fill_round(p, box, whole_radius(l.theme->sizes[Size::radius_check]), pal[Role::check_on]);
  const float m = std::floor(y + 6.5f) + 0.5f;
  const std::array<tk::Pos2, 2> line{{{box.min.x + 3, m}, {box.max.x - 3, m}}};
  polyline(p, line, 1.4f, pal[Role::check_mark]);
}

}  // namespace skerrydownloadmanager::winui
