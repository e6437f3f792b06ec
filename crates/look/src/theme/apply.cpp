// The current theme's share that the toolkit draws with: visuals, tooltip sizes, the text
// curve, the light or dark preference and the root window's frame.

#include "skerrydownloadmanager/theme/apply.hpp"

#include <algorithm>
#include <cmath>

#include "skerrydownloadmanager/theme/current.hpp"

namespace skerrydownloadmanager::theme {
namespace {

using palette::Role;
using palette::Size;

tk::Colour tk_colour(palette::Colour c) {
  return {c.r, c.g, c.b, c.a};
}

// Rounded to the nearest whole number within [lo, hi]; a size that is no number counts 0.
float rounded(float v, float lo, float hi) {
  if (!std::isfinite(v)) v = 0;
  return std::clamp(std::round(v), lo, hi);
}

tk::Corners corners(float radius) {
  const auto r = static_cast<std::uint8_t>(rounded(radius, 0, 255));
  return {r, r, r, r};
}

std::int8_t margin(float v) {
  return static_cast<std::int8_t>(rounded(v, -128, 127));
}

void set_styles(tk::Style& style, const palette::Sizes& sizes) {
  style.tooltip_width = sizes[Size::tooltip_width];
  const std::int8_t x = margin(sizes[Size::tooltip_margin_x]);
  style.popup_margin = {x, x, margin(sizes[Size::tooltip_margin_top]),
                        margin(sizes[Size::tooltip_margin_bottom])};
}

}  // namespace

tk::Visuals visuals_of(const palette::Theme& theme, const palette::Palette& p, tk::Visuals v) {
  v.panel_fill = tk_colour(p[Role::toolkit_panel]);
  v.window_fill = tk_colour(p[Role::toolkit_window]);
  v.extreme_background = tk_colour(p[Role::toolkit_extreme]);
  v.faint_background = tk_colour(p[Role::toolkit_faint]);
  v.text_override = tk_colour(p[Role::toolkit_text]);
  v.selection_fill = tk_colour(p[Role::selection]);
  v.selection_stroke = {1, tk_colour(p[Role::toolkit_selection_text])};
  v.window_stroke = {1, tk_colour(p[Role::toolkit_window_border])};
  const tk::Corners widget = corners(theme.sizes[Size::radius_toolkit]);
  for (tk::WidgetVisuals* w : {&v.noninteractive, &v.inactive, &v.hovered, &v.active, &v.open})
    w->radius = widget;
  v.inactive.fill = v.inactive.weak_fill = tk_colour(p[Role::toolkit_widget]);
  // A fully transparent black edge means "the toolkit's own edge".
  if (const palette::Colour edge = p[Role::toolkit_widget_border]; edge != palette::kTransparent)
    v.inactive.edge = {1, tk_colour(edge)};
  v.popup_radius = corners(0);
  v.window_radius = corners(theme.sizes[Size::radius_popup]);
  return v;
}

void apply(tk::Context& context) {
  // The host counts a press as a click however long it is held, never sets the window's
  // mode by itself and has no zoom keys; fonts and image loaders are set up elsewhere.
  apply_theme(context);
}

void apply_theme(tk::Context& context) {
  const palette::Theme& t = current();
  tk::Look& look = context.look();
  look.dark_visuals = visuals_of(t, t.dark, tk::Visuals::dark_default());
  look.light_visuals = visuals_of(t, t.light, tk::Visuals::light());
  set_styles(look.dark_style, t.sizes);
  set_styles(look.light_style, t.sizes);
}

void apply_mode(tk::Context& context) {
  // The variant's own colours decide the curve and the frame, not the flag.
  const bool dark_coloured = colors().dark;
  tk::Look& look = context.look();
  const auto curve = dark_coloured ? tk::CoverageCurve::Fuller : tk::CoverageCurve::Linear;
  look.dark_style.coverage = curve;
  look.light_style.coverage = curve;
  look.preference = DARK.load() ? tk::ThemePreference::Dark : tk::ThemePreference::Light;
  context.viewport(tk::Context::root_id()).command(tk::cmd::WindowTheme{dark_coloured});
}

}  // namespace skerrydownloadmanager::theme
