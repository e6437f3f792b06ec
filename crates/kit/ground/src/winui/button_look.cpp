#include "skerrydownloadmanager/winui/button_look.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "skerrydownloadmanager/theme/derive.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/strokes.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::winui {

namespace {

using palette::ButtonStyle;
using palette::Colour;
using palette::Role;

float clamp_radius(float r) {
  return std::clamp(std::round(r), 0.0f, 255.0f);
}

Colour lerp(Colour a, Colour b, float t) {
  auto ch = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::clamp(std::round(x + (y - x) * t), 0.0f, 255.0f));
  };
  return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

// The inset of a rounded edge at row y, for corner zones of radius rt at the top and rb at
// the bottom.
float corner_inset(float y, float top, float bottom, float rt, float rb) {
  auto curve = [](float q, float d) {
    d = std::clamp(d, 0.0f, q);
    return q - std::sqrt(q * q - d * d);
  };
  if (y < top + rt) return curve(rt, top + rt - y);
  if (y > bottom - rb) return curve(rb, y - (bottom - rb));
  return 0;
}

}  // namespace

ButtonColours button_colors_in(ButtonKind kind, ButtonState state, const palette::Palette& p,
                               ButtonStyle style) {
  const bool hot = state == ButtonState::hot;
  const bool pressed = state == ButtonState::pressed;
  if (kind == ButtonKind::accent || (kind == ButtonKind::default_ && style == ButtonStyle::aqua)) {
    ButtonColours c;
    c.face = p[pressed ? Role::button_accent_pressed
               : hot   ? Role::button_accent_hot
                       : Role::button_accent];
    c.border = kind == ButtonKind::accent ? c.face : derive::shade(c.face, -0.12f);
    c.bottom = pressed ? c.face : p[Role::button_accent_bottom];
    c.text = p[pressed ? Role::button_accent_text_pressed : Role::button_accent_text];
    return c;
  }
  ButtonColours c;
  switch (kind) {
    case ButtonKind::default_:
      c.border = p[Role::button_default_border];
      c.bottom = p[Role::button_default_bottom];
      break;
    case ButtonKind::disabled:
      c.border = c.bottom = p[Role::button_disabled_border];
      break;
    default:
      c.border = p[Role::button_border];
      c.bottom = p[Role::button_bottom];
      break;
  }
  if ((hot || pressed) && (style == ButtonStyle::breeze || style == ButtonStyle::aero))
    c.border = c.bottom = p[Role::accent];
  if (state == ButtonState::disabled) {
    c.face = p[Role::button_disabled];
    c.text = p[Role::text_disabled];
  } else if (pressed) {
    c.face = p[Role::button_pressed];
    c.text = p[Role::button_text_pressed];
    c.bottom = c.border;
  } else {
    c.face = p[hot ? Role::button_hot : Role::button];
    c.text = p[Role::button_text];
  }
  return c;
}

std::array<ShineStop, 4> Shine::stops(Kind kind, Colour base, Colour gloss) {
  auto mix = [&](float t) { return derive::mix(base, gloss, t); };
  switch (kind) {
    case luna:
      return {{{0.0f, mix(0.85f)}, {0.4f, mix(0.6f)}, {0.85f, mix(0.2f)}, {1.0f, base}}};
    case aero:
      return {{{0.0f, mix(0.75f)}, {0.5f, mix(0.5f)}, {0.5f, mix(0.25f)}, {1.0f, base}}};
    case aqua:
    default:
      return {{{0.0f, mix(0.85f)}, {0.5f, mix(0.4f)}, {0.5f, base}, {1.0f, mix(0.45f)}}};
  }
}

std::vector<ShadeSlice> shade_slices(tk::Rect rect, float top_radius, float bottom_radius,
                                     std::span<const ShineStop> stops) {
  const float width = rect.max.x - rect.min.x;
  const float height = rect.max.y - rect.min.y;
  if (stops.empty() || !(width > 0) || !(height > 0)) return {};
  const float half = std::min(width, height) / 2;
  const float rt = std::clamp(top_radius, 0.0f, half);
  const float rb = std::clamp(bottom_radius, 0.0f, half);
  const float top = rect.min.y;
  const float bottom = rect.max.y;

  std::vector<ShineStop> framed;
  framed.reserve(stops.size() + 2);
  framed.push_back({0, stops.front().colour});
  for (const ShineStop& s : stops)
    framed.push_back({std::clamp(s.at, 0.0f, 1.0f), s.colour});
  framed.push_back({1, stops.back().colour});

  std::vector<ShadeSlice> out;
  for (std::size_t i = 0; i + 1 < framed.size(); ++i) {
    const ShineStop& a = framed[i];
    const ShineStop& b = framed[i + 1];
    if (!(a.at < b.at)) continue;
    const float y0 = top + a.at * height;
    const float y1 = top + b.at * height;
    std::vector<float> cuts{y0};
    for (float y = std::floor(y0) + 1; y < y1; ++y)
      if (y < top + rt || y > bottom - rb) cuts.push_back(y);
    for (float z : {top + rt, bottom - rb})
      if (z > y0 && z < y1) cuts.push_back(z);
    cuts.push_back(y1);
    std::ranges::sort(cuts);
    const auto [dup, end] = std::ranges::unique(cuts);
    cuts.erase(dup, end);
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      const float u = cuts[k];
      const float v = cuts[k + 1];
      out.push_back({u, v, corner_inset(u, top, bottom, rt, rb),
                     corner_inset(v, top, bottom, rt, rb),
                     lerp(a.colour, b.colour, (u - y0) / (y1 - y0)),
                     lerp(a.colour, b.colour, (v - y0) / (y1 - y0))});
    }
  }
  return out;
}

void fill_shaded_corners(Painter& p, tk::Rect rect, float top_radius, float bottom_radius,
                         std::span<const ShineStop> stops) {
  ImDrawList* list = p.list();
  if (!list) return;
  const std::vector<ShadeSlice> slices = shade_slices(rect, top_radius, bottom_radius, stops);
  if (slices.empty()) return;
  const ImVec2 uv = list->_Data->TexUvWhitePixel;
  list->PrimReserve(static_cast<int>(slices.size() * 6), static_cast<int>(slices.size() * 4));
  for (const ShadeSlice& s : slices) {
    const auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
    const ImU32 up = vertex_colour(s.upper);
    const ImU32 low = vertex_colour(s.lower);
    list->PrimWriteVtx({rect.min.x + s.inset_top, s.top}, uv, up);
    list->PrimWriteVtx({rect.max.x - s.inset_top, s.top}, uv, up);
    list->PrimWriteVtx({rect.min.x + s.inset_bottom, s.bottom}, uv, low);
    list->PrimWriteVtx({rect.max.x - s.inset_bottom, s.bottom}, uv, low);
    for (int i : {0, 1, 2, 2, 1, 3})
      list->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
  }
}

float button_radius(FacePart part, ButtonStyle style, const palette::Sizes& sizes, float height) {
  const float radius = sizes[palette::Size::radius];
  switch (part) {
    case FacePart::drop_down:
      return clamp_radius(radius);
    case FacePart::small:
      return clamp_radius(std::min(radius, std::floor(height / 3)));
    case FacePart::push:
    default:
      if (style == ButtonStyle::aqua) return clamp_radius(std::floor(height / 2));
      if (style == ButtonStyle::luna || style == ButtonStyle::aero)
        return clamp_radius(sizes[palette::Size::radius_button]);
      return clamp_radius(radius);
  }
}

float paint_button(Painter& p, tk::Rect rect, ButtonKind kind, ButtonState state,
                   const ButtonColours& colours, FacePart part) {
  const Look l = look();
  const ButtonStyle style = l.theme->controls.button;
  const float height = rect.max.y - rect.min.y;
  const float r = button_radius(part, style, l.theme->sizes, height);
  const float border = l.theme->sizes[palette::Size::border];
  ImDrawList* list = p.list();
  if (!list) return r;
  auto outline = [&](tk::Rect at, float width, float radius, Colour c) {
    edge_inside(p, at, radius, width, c);
  };
  if (style == ButtonStyle::fluent || style == ButtonStyle::breeze) {
    list->AddRectFilled({rect.min.x, rect.min.y}, {rect.max.x, rect.max.y},
                        vertex_colour(colours.face), r);
    outline(rect, border, r, colours.border);
    const bool small = part == FacePart::small;
    if (!small || height >= 14) {
      const float m = small ? r : 3;
      solid(p.ui, {{rect.min.x + m, rect.max.y - 1}, {rect.max.x - m, rect.max.y}}, colours.bottom);
    }
    return r;
  }
  const Shine::Kind gloss = style == ButtonStyle::luna   ? Shine::luna
                            : style == ButtonStyle::aero ? Shine::aero
                                                         : Shine::aqua;
  const auto stops = Shine::stops(gloss, colours.face, l.palette()[palette::Role::gloss]);
  fill_shaded_corners(p, rect, r, r, stops);
  Colour edge = colours.border;
  if (style == ButtonStyle::luna) {
    Colour glow = palette::kTransparent;
    if (state == ButtonState::hot) {
      glow = l.palette()[palette::Role::button_glow];
    } else if (kind == ButtonKind::default_ && state == ButtonState::normal) {
      glow = colours.border;
      edge = l.palette()[palette::Role::button_border];
    }
    if (glow.a != 0) {
      const tk::Rect inner{{rect.min.x + border, rect.min.y + border},
                           {rect.max.x - border, rect.max.y - border}};
      outline(inner, 2, clamp_radius(std::max(r - border, 0.0f)), glow);
    }
  }
  outline(rect, border, r, edge);
  return r;
}

}  // namespace skerrydownloadmanager::winui
