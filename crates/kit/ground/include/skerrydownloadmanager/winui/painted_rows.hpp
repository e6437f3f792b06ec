#pragma once
// A framed list of rows of one height that the caller paints: selection by click and keys,
// the wheel and a scroll bar when the rows do not fit, a focus ring round the selected row and
// a screen-reader node per shown row. The caller draws each row in the rectangles it returns.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::winui {

struct PaintedRowsState {
  std::optional<std::size_t> selected;
  std::size_t first = 0;
  float wheel_rest = 0;
  bool reveal = false;  // brings the selection into view on the next frame
  std::string name;     // the list's name to screen readers
};

struct PaintedRows {
  std::size_t first = 0;  // the first row shown
  std::size_t shown = 0;  // how many rows are shown from it
  float left = 0, right = 0, top = 0, height = 0;
  bool focused = false;
  bool space = false;  // Space pressed while the list had the focus and a row was selected
  std::optional<std::size_t> double_clicked;

  // The screen rectangle of a shown row.
  tk::Rect row(std::size_t r) const {
    const float y = top + height * float(r - first);
    return {{left, y}, {right, y + height}};
  }
};

// The rows' labels come from `label`, asked only for the shown rows.
PaintedRows painted_rows(tk::Ui& ui, tk::Rect box,
                         std::pair<std::string_view, std::string_view> key, PaintedRowsState& state,
                         std::size_t rows, float row_height,
                         const std::function<std::string(std::size_t)>& label);

}  // namespace skerrydownloadmanager::winui
