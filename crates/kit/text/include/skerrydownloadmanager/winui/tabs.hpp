#pragma once
// The classic tab strip: tabs 20 points high over a framed page, the selected one raised and
// opened into the page. English titles keep the caller's hand-made spans; translated ones
// are laid out again so that the row fits.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::winui {

// Spans are pixel columns (both ends in the tab) from the strip's origin x; the outer span
// is the selected tab's, the inner one the unselected tab's.
struct TabItem {
  std::string_view title;  // English
  std::pair<float, float> outer;
  std::pair<float, float> inner;
};

struct TabPlace {
  float left = 0;
  float right = 0;
  std::string shown;
  bool operator==(const TabPlace&) const = default;
};

inline constexpr float kTabRow = 20;

// Tabs of translated titles from x = start, ending at x = limit at the latest.
std::vector<TabPlace> tab_row(tk::Context& ctx, std::span<const std::string> titles, float start,
                              float limit);

// Paints the strip in `rect` and returns the tab chosen this frame; `selected` at or past the
// item count draws no tab selected.
std::optional<std::size_t> tabs_light(tk::Ui& ui, tk::Pos2 origin, tk::Rect rect,
                                      std::span<const TabItem> items, std::size_t selected);

}  // namespace skerrydownloadmanager::winui
