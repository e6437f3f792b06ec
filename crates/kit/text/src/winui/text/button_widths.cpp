/*
 * Turns button captions into widths and passes these to the row functions that place them. Fitted
 * buttons grow with their caption between a minimum and a maximum, while designed buttons hand on
 * their designed place and width beside the width the caption needs. Nothing is drawn or
 * remembered here.
 */
#include "skerrydownloadmanager/winui/button_widths.hpp"

#include <algorithm>
#include <cmath>

#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/text.hpp"

namespace skerrydownloadmanager::winui {

namespace {

// The maximum limits each button by itself, not the row.
std::vector<float> fitted(tk::Context& ctx, std::span<const FitButton> buttons, float maximum) {
  std::vector<float> widths;
  widths.reserve(buttons.size());
  for (const FitButton& b : buttons)
    widths.push_back(button_fit_width(ctx, b.label, b.minimum, maximum));
  return widths;
}

std::vector<RowEntry> entries(tk::Context& ctx, std::span<const DesignedButton> buttons) {
  std::vector<RowEntry> out;
  out.reserve(buttons.size());
  for (const DesignedButton& b : buttons)
    out.push_back({b.x, b.width, label_width(ctx, b.label, b.width)});
  return out;
}

}  // namespace

// Adds 24 for the padding and rounds up, so the caption is never short of a fraction: 60.3 gives
// 85, unless kLeastButton is larger.
float button_width_for(float w) {
  return std::max(std::ceil(w + 24), kLeastButton);
}

// Translates the label itself, so callers pass the untranslated one.
float button_width(tk::Context& ctx, std::string_view label) {
  return button_width_for(text_width_font(ctx, tahoma(), i18n::t(label)).x);
}

float button_fit_width(tk::Context& ctx, std::string_view label, float minimum, float maximum) {
  // The upper bound is raised to the minimum because std::clamp is undefined when its bounds
  // cross: minimum 75 with maximum 60 gives 75.
  return std::clamp(label_width(ctx, label, minimum), minimum, std::max(maximum, minimum));
}

std::vector<Placed> buttons_to_right(tk::Context& ctx, float right, float gap,
                                     std::span<const FitButton> buttons, float maximum) {
  return row_to_right(fitted(ctx, buttons, maximum), right, gap);
}

std::pair<std::vector<Placed>, float> buttons_from_left(tk::Context& ctx, float gap,
                                                        std::span<const FitButton> buttons,
                                                        float maximum) {
  return row_from_left(fitted(ctx, buttons, maximum), gap);
}

std::vector<Placed> button_row(tk::Context& ctx, std::span<const DesignedButton> buttons,
                               float largest_gap, float left_bound, float largest_width) {
  return place_row(entries(ctx, buttons), largest_gap, left_bound, largest_width);
}

std::vector<Placed> button_row_from_left(tk::Context& ctx, std::span<const DesignedButton> buttons,
                                         float largest_gap, float right_bound,
                                         float largest_width) {
  return place_row_from_left(entries(ctx, buttons), largest_gap, right_bound, largest_width);
}

}  // namespace skerrydownloadmanager::winui
