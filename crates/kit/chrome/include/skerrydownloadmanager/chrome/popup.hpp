#pragma once
// Popup menus: a list of entries in a native window of its own (and one for its open
// sub-menu) that never takes the focus. The owner calls `popup` every frame while the menu
// is open and stops once the outcome is anything but open.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/chrome/rows.hpp"

namespace skerrydownloadmanager::chrome {

enum class PopupCode : std::uint32_t { open = 0, chosen = 1, closed = 2, step = 3 };

template <typename T>
struct PopupOutcome {
  PopupCode code = PopupCode::open;
  std::int32_t direction = 0;  // -1 or +1 with `step`
  T payload{};
};

// What one frame of a menu of rows came to; `chosen` is (row, sub-menu row).
struct RowsOutcome {
  PopupCode code = PopupCode::open;
  std::int32_t direction = 0;
  std::optional<std::size_t> chosen;
  std::optional<std::size_t> chosen_sub;
};

// (x, y) is the menu's top-left corner in the owner window's coordinates.
RowsOutcome popup_rows(tk::Ui& ui, std::string_view name, float x, float y,
                       const std::vector<Row>& rows);

// The title of a level's window: "skerrydownloadmanager menu " and the level.
std::string level_title(int level);

// Where a row chosen with the pointer lies: (row, sub-menu row).
struct Chosen {
  std::size_t index = 0;
  std::optional<std::size_t> sub;
};
// One level's window at (x, y) in screen points and, for level 0, the window of its open
// sub-menu; a row chosen with the pointer lands in `chosen`.
void popup_level(tk::Ui& ui, std::string_view name, float x, float y, int level,
                 const std::vector<Row>& rows, std::optional<tk::Rect> opener,
                 std::optional<Chosen>& chosen);

template <typename T>
void popup(PopupOutcome<T>& out, tk::Ui& ui, std::string_view name, float x, float y,
           const std::vector<MenuEntry<T>>& entries, const ShortcutOf<T>& shortcut_of) {
  const RowsOutcome r = popup_rows(ui, name, x, y, rows_of(entries, shortcut_of));
  out.code = r.code;
  out.direction = r.direction;
  if (r.code == PopupCode::chosen && r.chosen) {
    if (auto cmd = command_at(entries, *r.chosen, r.chosen_sub)) out.payload = std::move(*cmd);
  }
}

// The lit row of a menu opened from this window becomes the active descendant of its
// focused node.
void tell_screen_readers(tk::Ui& ui);

}  // namespace skerrydownloadmanager::chrome
