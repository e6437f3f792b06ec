/*
 * Lays out the shown columns of a ListState as pixel spans and answers questions about them: which
 * edge or column lies under an x, and where a dragged column lands. The result of spans() feeds
 * edge_at, span_at, drop_x and moved_order, so those four see shown columns only. The remaining
 * functions keep no state either and serve sorting, type-ahead, row names and the choice of a
 * window of rows.
 */
#include "skerrydownloadmanager/list/spans.hpp"

#include <algorithm>
#include <cmath>

namespace skerrydownloadmanager::list {

std::vector<Span> spans(const ListState& state, float x) {
  std::vector<Span> out;
  float left = x - state.scroll_x;
  for (std::size_t c : state.shown()) {
    const float w = state.widths[c];
    // Both ends are inclusive: a width of 62 starting at 10 covers 10 to 71, and the next column
    // starts at 72.
    out.push_back({c, left, left + w - 1});
    left += w;
  }
  return out;
}

std::optional<std::size_t> edge_at(std::span<const Span> spans, float x) {
  for (std::size_t i = 0; i < spans.size(); ++i) {
    // The edge is taken half a pixel past `right`: a span ending at 71 has it at 71.5 and answers
    // from 67.5 to 75.5. The result indexes `spans`; it is not a column number.
    if (std::abs(x - (spans[i].right + 0.5f)) <= 4) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> span_at(std::span<const Span> spans, float x) {
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (spans[i].left <= x && x <= spans[i].right) return i;
  }
  return std::nullopt;
}

float drop_x(std::span<const Span> spans, float x) {
  std::optional<float> best;
  for (const Span& s : spans) {
    for (float candidate : {s.left, s.right + 1}) {
      if (!best || std::abs(candidate - x) < std::abs(*best - x)) best = candidate;
    }
  }
  return best.value_or(x);
}

std::vector<std::size_t> moved_order(const ListState& state, std::span<const Span> spans,
                                     std::size_t column, float drop) {
  std::vector<std::size_t> shown;
  for (const Span& s : spans)
    shown.push_back(s.column);
  const auto at = std::ranges::find(shown, column);
  if (at == shown.end()) return state.order;
  const auto index = static_cast<std::size_t>(at - shown.begin());
  std::size_t target = 0;
  for (const Span& s : spans)
    target += s.left < drop ? 1 : 0;
  // `target` was counted with the column still in place, so taking it out moves later places down
  // by one.
  if (index < target) --target;
  shown.erase(at);
  shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(std::min(target, shown.size())), column);
  for (std::size_t c : state.order) {
    if (std::ranges::find(shown, c) == shown.end()) shown.push_back(c);
  }
  return shown;
}

std::optional<std::pair<std::size_t, bool>> next_sort(
    std::optional<std::pair<std::size_t, bool>> sort, std::size_t column) {
  if (!sort || sort->first != column) return std::pair{column, true};
  if (sort->second) return std::pair{column, false};
  return std::nullopt;
}

std::optional<std::size_t> find_typed(Rows rows, std::string_view typed, std::size_t start) {
  const std::size_t n = rows.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t index = (start + i) % n;
    // Only the cell is lowered, so `typed` has to arrive in lower case.
    if (lower(rows[index]->cells[0]).starts_with(typed)) return index;
  }
  return std::nullopt;
}

std::string row_name(const Row& row) {
  std::string out;
  const std::string_view status = row.status_detail ? *row.status_detail : row.cells[3];
  for (std::string_view part :
       {std::string_view(row.cells[0]), status, std::string_view(row.cells[2])}) {
    if (part.empty()) continue;
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

std::size_t reach_start(std::size_t rows, std::size_t first_visible, std::size_t visible,
                        std::size_t reach) {
  if (rows <= reach) return 0;
  const std::ptrdiff_t back =
      (static_cast<std::ptrdiff_t>(reach) - static_cast<std::ptrdiff_t>(visible)) / 2;
  // Signed, because `back` can exceed `first_visible`: 10 - 145 gives -135, which becomes 0.
  const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(first_visible) - back;
  return static_cast<std::size_t>(
      std::max<std::ptrdiff_t>(0, std::min<std::ptrdiff_t>(start, rows - reach)));
}

}  // namespace skerrydownloadmanager::list
