#pragma once
// A framed list of 17-point rows that the caller draws: selection by pointer and keys, whole-row
// wheel scrolling, a scroll bar when the rows do not fit, and type-to-find on the rows' texts.
// Rectangles are screen rectangles; callers mirror them.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::winui {

inline constexpr float kListRow = 17;

struct RowListState {
  std::optional<std::size_t> selected;
  std::size_t first = 0;  // the first row shown
  float wheel = 0;        // a part of a row turned and not scrolled yet
  bool keep_in_view = false;
};

// What happened this frame while the list had the keyboard, and where its rows are.
struct RowListReport {
  bool focused = false;
  bool space = false;
  bool del = false;
  std::optional<std::size_t> activated;  // a double click or Enter
  float rows_right = 0;                  // the right edge of the rows, left of a scroll bar
};

// The row drawer: the row's index, its screen rectangle, whether it is the selected row and
// whether the list has the keyboard; it gives what screen readers read of the row.
using RowDrawer = std::function<std::string(std::size_t, tk::Rect, bool, bool)>;

// The row a navigation key moves the selection to among `count` rows, `shown` of them in view
// from `first`; none for a key that moves nothing.
std::optional<std::size_t> row_list_key(tk::Key key, std::size_t count,
                                        std::optional<std::size_t> current, std::size_t first,
                                        std::size_t shown);

RowListReport row_list(tk::Ui& ui, tk::Rect rect, std::string_view id, std::size_t count,
                       RowListState& state, std::string_view name, const RowDrawer& row);

// Typed letters (`rows` in lower case) select the next row that starts with what was typed.
std::optional<std::size_t> type_to(tk::Ui& ui, std::string_view id,
                                   std::span<const std::string> rows,
                                   std::optional<std::size_t> selected);

}  // namespace skerrydownloadmanager::winui
