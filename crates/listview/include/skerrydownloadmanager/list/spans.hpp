#pragma once
// The plain arithmetic of the download list: column spans, dropping a moved column, the sort
// cycle, type-ahead search, row names and the rows screen readers reach.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "skerrydownloadmanager/list/row.hpp"
#include "skerrydownloadmanager/list/state.hpp"

namespace skerrydownloadmanager::list {

struct Span {
  std::size_t column = 0;
  float left = 0;
  float right = 0;  // one point inside the next span's left
  bool operator==(const Span&) const = default;
};

// The shown columns from x − scroll_x, left to right.
std::vector<Span> spans(const ListState& state, float x);
// The first span whose right edge lies within 4 points of x.
std::optional<std::size_t> edge_at(std::span<const Span> spans, float x);
// The span holding x.
std::optional<std::size_t> span_at(std::span<const Span> spans, float x);

// The edge nearest to x among each span's left and right + 1; the earlier on a tie.
float drop_x(std::span<const Span> spans, float x);
// The order after the column is dropped at drop x: the shown columns, then the hidden ones.
std::vector<std::size_t> moved_order(const ListState& state, std::span<const Span> spans,
                                     std::size_t column, float drop);

// No sort → ascending → descending → no sort; another column starts ascending.
std::optional<std::pair<std::size_t, bool>> next_sort(
    std::optional<std::pair<std::size_t, bool>> sort, std::size_t column);

// The first row from `start` onwards, wrapping once, whose lower-cased file name starts with
// `typed`.
std::optional<std::size_t> find_typed(Rows rows, std::string_view typed, std::size_t start);

// "name, status, size" without the empty ones; the status detail stands for the status.
std::string row_name(const Row& row);

// The first row of the screen readers' window of `reach` rows round the visible ones.
std::size_t reach_start(std::size_t rows, std::size_t first_visible, std::size_t visible,
                        std::size_t reach = 300);

}  // namespace skerrydownloadmanager::list
