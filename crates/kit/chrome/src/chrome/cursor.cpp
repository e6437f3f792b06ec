/*
 * Keeps each popup's state in the toolkit's memory, under keys derived from the popup's name: the
 * base key holds the index of the open sub-menu, and a key made from it holds the cursor. Callers
 * must therefore pass the same name every frame.
 */
#include "skerrydownloadmanager/chrome/cursor.hpp"

#include "skerrydownloadmanager/winui/cues.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"

namespace skerrydownloadmanager::chrome {

tk::Id base_key(std::string_view name) {
  return tk::Id::of(winui::keys::kPopupSub, name);
}

tk::Id menu_key(std::string_view name, std::string_view part) {
  return tk::Memory::control_key(base_key(name), part);
}

MenuCursor cursor(tk::Ui& ui, std::string_view name) {
  return ui.memory().get<MenuCursor>(menu_key(name, winui::keys::kKb)).value_or(MenuCursor{});
}

void set_cursor(tk::Ui& ui, std::string_view name, MenuCursor c) {
  ui.memory().set(menu_key(name, winui::keys::kKb), c);
}

std::optional<std::size_t> open_sub(tk::Ui& ui, std::string_view name) {
  return ui.memory().get<std::size_t>(base_key(name));
}

void start_at(tk::Ui& ui, std::string_view name, std::size_t index) {
  winui::show_cues(ui);
  set_cursor(ui, name, {index, std::nullopt});
}

void start_keyboard(tk::Ui& ui, std::string_view name) {
  winui::show_cues(ui);
  // The rows are not known here, so a marker is stored in place of an index.
  set_cursor(ui, name, {kFirstSelectable, std::nullopt});
}

// Opens the sub-menu and puts the cursor on its row 0 together.
void open_sub_at(tk::Ui& ui, std::string_view name, std::size_t sub_index) {
  winui::show_cues(ui);
  ui.memory().set(base_key(name), sub_index);
  set_cursor(ui, name, {sub_index, 0});
}

}  // namespace skerrydownloadmanager::chrome
