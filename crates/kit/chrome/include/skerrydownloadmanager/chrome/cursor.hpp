#pragma once
// The keyboard cursor of a popup menu and the setters callers use before it shows.

#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::chrome {

// `lit` at this value lights the first selectable entry the next time the menu runs.
inline constexpr std::size_t kFirstSelectable = std::numeric_limits<std::size_t>::max();

struct MenuCursor {
  std::optional<std::size_t> lit;
  std::optional<std::size_t> sub_lit;
  bool operator==(const MenuCursor&) const = default;
};

// ("popup-sub", name): every per-menu key is derived from it.
tk::Id base_key(std::string_view name);
tk::Id menu_key(std::string_view name, std::string_view part);

MenuCursor cursor(tk::Ui& ui, std::string_view name);
void set_cursor(tk::Ui& ui, std::string_view name, MenuCursor c);
std::optional<std::size_t> open_sub(tk::Ui& ui, std::string_view name);

void start_at(tk::Ui& ui, std::string_view name, std::size_t index);
void start_keyboard(tk::Ui& ui, std::string_view name);
void open_sub_at(tk::Ui& ui, std::string_view name, std::size_t sub_index);

}  // namespace skerrydownloadmanager::chrome
