#pragma once
// One frame of the download list control: it draws the list in a rectangle, handles the
// pointer and the keys aimed at it and returns what the user asked for.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/list/row.hpp"
#include "skerrydownloadmanager/list/state.hpp"
#include "skerrydownloadmanager/selection/selection.hpp"

namespace skerrydownloadmanager::list {

struct MenuRequest {
  std::optional<std::size_t> row;  // none: the empty area
  float x = 0;
  float y = 0;
  bool operator==(const MenuRequest&) const = default;
};

struct Result {
  std::optional<std::size_t> open_row;
  std::optional<std::size_t> enter_row;
  std::optional<std::size_t> properties_row;
  std::optional<MenuRequest> menu;
  std::optional<selection::Event> select;
  tk::Rect rows_rect;
  std::optional<tk::Pos2> header_menu;
};

// The recent log of a row's download for the Status tooltip; empty when it has none.
using StatusLog = std::function<std::string(std::size_t row)>;

// `rect` is in logical points of the window (mirrored for a right-to-left interface by the
// surface in force); `selected` holds one flag per row.
Result view(tk::Ui& ui, tk::Rect rect, ListState& state, Rows rows, std::span<const bool> selected,
            std::optional<std::size_t> focus, const StatusLog& status_log);

}  // namespace skerrydownloadmanager::list
