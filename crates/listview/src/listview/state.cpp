/*
 * Provides the column side of ListState: defaults, the list of shown columns, and conversion to
 * and from a saved Layout. layout() writes what apply() reads back, and apply() first runs the
 * saved order through migrated_order() so that orders lacking some columns still load. Captions,
 * direction marks for cell texts and the fitted Status width are worked out here too.
 */
#include "skerrydownloadmanager/list/state.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"

namespace skerrydownloadmanager::list {
namespace {

// The Status width of layouts saved before the Status fit existed.
constexpr float kOldStatusWidth = 65;

// Leaves an order that already has `column` alone, and appends it when `after` is not found.
void insert_after(std::vector<std::uint64_t>& order, std::uint64_t column, std::uint64_t after) {
  if (std::ranges::find(order, column) != order.end()) return;
  auto at = std::ranges::find(order, after);
  order.insert(at == order.end() ? order.end() : at + 1, column);
}

}  // namespace

std::string_view caption(std::size_t column, bool full) {
  if (column == 1 && full) return i18n::tc("column", "Queue");
  return column < kColumns ? i18n::tc("column", kCaptions[column]) : std::string_view{};
}

std::string cell_text(std::size_t column, std::string_view text) {
  switch (column) {
    case 6:
    case 8:
    case 10:
    case 11:
    case 12:
      // Isolated as left-to-right, so right-to-left text around it cannot reorder its parts.
      return kiln_i18n::wrap(kiln_i18n::kLri, text);
    case 0:
    case 7:
      // The first strong character of the text itself sets the direction here.
      return kiln_i18n::wrap(kiln_i18n::kFsi, text);
    default:
      return std::string(text);
  }
}

ListState ListState::defaults() {
  ListState s;
  s.reset_columns();
  return s;
}

// Sort and filters are left as they are.
void ListState::reset_columns() {
  order.assign(kDefaultOrder.begin(), kDefaultOrder.end());
  widths = kDefaultWidths;
  visible.fill(true);
  status_fits = true;
  scroll_x = 0;
}

std::vector<std::size_t> ListState::shown() const {
  std::vector<std::size_t> out;
  for (std::size_t c : order) {
    if (c < kColumns && visible[c]) out.push_back(c);
  }
  return out;
}

Layout ListState::layout() const {
  Layout out;
  out.order.assign(order.begin(), order.end());
  out.widths.assign(widths.begin(), widths.end());
  out.visible.assign(visible.begin(), visible.end());
  if (sort) out.sort = std::pair<std::uint64_t, bool>{sort->first, sort->second};
  out.status_fits = status_fits;
  return out;
}

// The sequence matters: 10 has to be in before 11 can follow it, and 12 goes in last so that it
// lands between 5 and 10. An order of 0 to 7 becomes 9 0 1 2 3 4 5 12 10 11 6 8 7.
std::vector<std::uint64_t> migrated_order(std::vector<std::uint64_t> order) {
  if (std::ranges::find(order, 9u) == order.end()) order.insert(order.begin(), 9);
  insert_after(order, 8, 6);
  insert_after(order, 10, 5);
  insert_after(order, 11, 10);
  insert_after(order, 12, 5);
  return order;
}

void ListState::apply(const Layout& saved) {
  auto migrated = migrated_order(saved.order);
  auto sorted = migrated;
  std::ranges::sort(sorted);
  std::vector<std::uint64_t> every(kColumns);
  std::iota(every.begin(), every.end(), 0u);
  // Sorted, a valid order equals 0 to kColumns - 1, so a duplicate, a gap or an unknown column
  // fails here. Nothing has been written yet, and the state stays as it was.
  if (sorted != every) return;
  order.assign(migrated.begin(), migrated.end());
  for (std::size_t i = 0; i < kColumns; ++i) {
    // A width saved as null (a non-number) counts as not saved.
    float w = i < saved.widths.size() && std::isfinite(saved.widths[i]) ? saved.widths[i]
                                                                        : kDefaultWidths[i];
    widths[i] = std::max(w, kLeastWidth);
    visible[i] = i < saved.visible.size() ? saved.visible[i] : true;
  }
  // Decided before the next line raises the width, which could hide the old value being compared.
  status_fits = saved.status_fits.value_or(widths[kStatusColumn] == kOldStatusWidth);
  if (status_fits) widths[kStatusColumn] = std::max(widths[kStatusColumn], kStatusWidth);
  // Column 0 is shown even when it was saved as hidden.
  visible[0] = true;
  sort.reset();
  // A saved sort on a column out of range leaves the list unsorted.
  if (saved.sort && saved.sort->first < kColumns) {
    sort = std::pair<std::size_t, bool>{static_cast<std::size_t>(saved.sort->first),
                                        saved.sort->second};
  }
}

std::vector<std::string> finishing_texts() {
  std::vector<std::string> out;
  // The localized full percentage, a plain one and dots each go into both texts, giving six
  // candidates to measure.
  const std::string full = i18n::percent(1.0, 0);
  for (std::string_view source : {"Checking {percent}", "Merging {percent}"}) {
    const std::string_view text = i18n::t(source);
    for (std::string_view value :
         {std::string_view(full), std::string_view("100%"), std::string_view("...")}) {
      out.push_back(kiln_i18n::fill(text, {{"percent", value}}));
    }
  }
  return out;
}

float status_width(float widest, bool has_catalog) {
  if (!has_catalog) return kStatusWidth;
  // A widest text of 80.2 gives 91, unless kStatusWidth is greater.
  return std::max(kStatusWidth, std::ceil(widest + 10.0f));
}

}  // namespace skerrydownloadmanager::list
