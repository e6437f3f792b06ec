/*
 * Works out sizes and short texts from its arguments alone, keeping nothing between calls.
 * button_widths searches for a common cap with the help of total, while pane_width and
 * dragged_width share the limits of pane_max, so a dragged width is also one that can be drawn.
 */
#include "layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::mainwindow {
namespace {

constexpr float kPaneMin = 100;
constexpr float kPaneShare = 0.6F;
constexpr int kCapRounds = 30;

// The room all buttons take under a cap. Arrow parts count here but are not in the widths
// button_widths returns.
float total(std::span<const float> natural, std::span<const float> least,
            std::span<const bool> arrows, float cap) {
  float sum = 0;
  for (std::size_t i = 0; i < natural.size(); ++i)
    sum += std::max(std::min(natural[i], cap), least[i]) + (arrows[i] ? kArrowPart : 0);
  return sum;
}

float pane_max(float window_width) {
  // The upper limit never drops below the lower one, as std::clamp requires: a window 150 wide
  // gives 90, raised to 100.
  return std::max(kPaneMin, kPaneShare * window_width);
}

}  // namespace

std::vector<float> button_widths(std::span<const float> label_widths, std::span<const bool> arrows,
                                 float width, std::span<const float> floors) {
  std::vector<float> natural;
  std::vector<float> least;
  for (std::size_t i = 0; i < label_widths.size(); ++i) {
    natural.push_back(12 + std::round(label_widths[i]));
    least.push_back(std::max(kMinButton, i < floors.size() ? 12 + std::ceil(floors[i]) : 0.F));
  }
  float cap = std::numeric_limits<float>::infinity();
  if (total(natural, least, arrows, cap) > width) {
    // Bisects for the largest cap that fits. Natural widths of 100 and 90 in a room of 165 lead to
    // 82.5, floored to 82 each, 164 in all. If even the least widths do not fit, lo stays at 66
    // and the buttons overrun the room.
    float lo = kMinButton;
    float hi = std::ranges::max(natural);
    for (int round = 0; round < kCapRounds; ++round) {
      const float mid = (lo + hi) / 2;
      if (total(natural, least, arrows, mid) <= width)
        lo = mid;
      else
        hi = mid;
    }
    cap = std::floor(lo);
  }
  std::vector<float> out;
  for (std::size_t i = 0; i < natural.size(); ++i)
    out.push_back(std::max(std::min(natural[i], cap), least[i]));
  return out;
}

float pane_width(std::uint32_t stored, float window_width, float fits) {
  float wanted = static_cast<float>(stored);
  if (stored == kPaneDefault) wanted = std::max(wanted, std::ceil(fits));
  return std::min(std::max(wanted, kPaneMin), pane_max(window_width));
}

std::uint32_t dragged_width(float pointer_x, float window_width) {
  // The splitter is 4 wide and starts 6 past the pane's width, so its middle lies 8 past it: a
  // pointer at 208 stores 200.
  const float w = std::clamp(std::round(pointer_x - 8), kPaneMin, pane_max(window_width));
  // Converting a float beyond the integer's range is undefined. The negated test sends NaN this
  // way too.
  if (!(w < static_cast<float>(std::numeric_limits<std::uint32_t>::max())))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(w);
}

std::string strip_left(std::uint64_t shown, std::uint64_t selected) {
  std::string text = i18n::tn(shown, "{n} download", "{n} downloads");
  if (selected >= 2) text += "   " + i18n::tn(selected, "{n} selected", "{n} selected");
  return text;
}

std::optional<std::string> strip_right(const std::optional<std::string>& reading,
                                       const std::optional<std::string>& activity) {
  if (reading && activity) return *reading + "   " + *activity;
  return reading ? reading : activity;
}

Empty empty_case(bool filter_set, bool view_has_downloads, bool list_has_downloads) {
  // A filter over a view without downloads is not the reason the list is empty, so it falls
  // through to the other two cases.
  if (filter_set && view_has_downloads) return Empty::Filtered;
  if (!list_has_downloads) return Empty::NoDownloads;
  return Empty::EmptyView;
}

}  // namespace skerrydownloadmanager::mainwindow
