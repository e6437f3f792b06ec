#pragma once
// The download list's view state, kept by the main window from frame to frame, and the
// column layout it saves.

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "skerrydownloadmanager/list/columns.hpp"
#include "skerrydownloadmanager/list/filter.hpp"
#include "skerrydownloadmanager/list/layout.hpp"

namespace skerrydownloadmanager::list {

struct HeaderDrag {
  enum class Kind : std::uint8_t { none, resizing, pressed, moving };
  Kind kind = Kind::none;
  std::size_t column = 0;
  // resizing: width and pointer x at the start; pressed: the column's left and pointer x;
  // moving: the pointer's offset from the column's left edge.
  float a = 0;
  float b = 0;
  bool operator==(const HeaderDrag&) const = default;
};

struct FilterPopup {
  std::size_t column = 0;
  float x = 0;
  float y = 0;
  bool operator==(const FilterPopup&) const = default;
};

struct BandStart {
  float x = 0;  // content coordinates
  float y = 0;
  bool add = false;
  bool operator==(const BandStart&) const = default;
};

struct ListState {
  std::vector<std::size_t> order;  // always a permutation of 0..12
  Widths widths{};
  std::array<bool, kColumns> visible{};
  std::optional<std::pair<std::size_t, bool>> sort;  // column, ascending
  bool status_fits = true;
  std::array<std::optional<Filter>, kColumns> filters;
  std::optional<FilterPopup> filter_popup;
  float popup_scroll_x = 0;
  HeaderDrag header_drag;
  float scroll_y = 0;
  float scroll_x = 0;
  std::optional<std::size_t> scroll_to;  // a row index the next frame brings into view
  std::string typed;                     // type-ahead so far, lower case
  double typed_at = 0;
  std::optional<BandStart> band_start;
  bool active = true;
  bool keys_off = false;

  static ListState defaults();
  // Order, widths, visibility and the Status fit back to their defaults; the sort and the
  // filters stay.
  void reset_columns();
  std::vector<std::size_t> shown() const;
  Layout layout() const;
  // A saved layout over the defaults: older orders gain the newer columns, a layout whose
  // order is then not a permutation of every column is ignored as a whole.
  void apply(const Layout& saved);
};

// The texts the Status column shows in full: "Checking" and "Merging" with 100 % in the
// region's form, "100%" and "...".
std::vector<std::string> finishing_texts();
// The Status width for the widest of those texts; 132 for a language without a catalog.
float status_width(float widest, bool has_catalog);

// Migrates an older saved order: the columns added later go to their default places.
std::vector<std::uint64_t> migrated_order(std::vector<std::uint64_t> order);

// Widens the default-width captions of a Chinese, Japanese or Korean interface; `need` is
// the caption's width in the header font.
template <class Measure>
void widen_cjk(ListState& state, const Measure& need) {
  for (std::size_t c : state.shown()) {
    if (c == 1 || c == 9) continue;
    if (!(std::abs(state.widths[c] - kDefaultWidths[c]) < 0.5f)) continue;
    const float arrow = state.sort && state.sort->first == c ? 28.0f : 14.0f;
    const float needed = std::ceil(need(c) + 11.0f + arrow);
    if (needed > state.widths[c]) state.widths[c] = needed;
  }
}

}  // namespace skerrydownloadmanager::list
