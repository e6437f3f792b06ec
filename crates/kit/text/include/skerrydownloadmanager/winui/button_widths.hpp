#pragma once
// Push buttons sized for their translated labels, and rows of them placed so that a row keeps
// its anchor edge and gaps as far as the translations allow. English labels go in; the
// functions translate them.

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_toolkit/context.hpp"
#include "skerrydownloadmanager/winui/rows.hpp"

namespace skerrydownloadmanager::winui {

struct FitButton {
  std::string_view label;
  float minimum = 0;
};

struct DesignedButton {
  std::string_view label;
  float x = 0;
  float width = 0;
};

// The rule of `button_width` for a label `w` points wide.
float button_width_for(float w);
// Fits the translated label, access-key mark included, with room either side.
float button_width(tk::Context& ctx, std::string_view label);
float button_fit_width(tk::Context& ctx, std::string_view label, float minimum, float maximum);

std::vector<Placed> buttons_to_right(tk::Context& ctx, float right, float gap,
                                     std::span<const FitButton> buttons, float maximum);
std::pair<std::vector<Placed>, float> buttons_from_left(tk::Context& ctx, float gap,
                                                        std::span<const FitButton> buttons,
                                                        float maximum);

// A designed row that keeps its right end and grows to the left.
std::vector<Placed> button_row(tk::Context& ctx, std::span<const DesignedButton> buttons,
                               float largest_gap, float left_bound, float largest_width);
// A designed row that keeps its left start and grows to the right.
std::vector<Placed> button_row_from_left(tk::Context& ctx, std::span<const DesignedButton> buttons,
                                         float largest_gap, float right_bound, float largest_width);

}  // namespace skerrydownloadmanager::winui
