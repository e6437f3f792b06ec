/*
 * Turns Ctrl+Tab and Ctrl+PageDown, or Ctrl+Shift+Tab and Ctrl+PageUp, into the next or previous
 * tab index, and takes those presses out of the input.
 */
#include "skerrydownloadmanager/winui/tab_keys.hpp"

#include <vector>

namespace skerrydownloadmanager::winui {

std::optional<std::size_t> tab_keys(tk::Ui& ui, std::size_t count, std::size_t current) {
  if (count == 0) return std::nullopt;
  bool next = false, previous = false;
  std::erase_if(ui.events(), [&](const tk::Event& e) {
    const auto* k = std::get_if<tk::ev::Key>(&e);
    if (!k || !k->pressed || !k->modifiers.ctrl || k->modifiers.alt) return false;
    const bool shift = k->modifiers.shift;
    if ((k->key == tk::Key::Tab && !shift) || k->key == tk::Key::PageDown) {
      next = true;
      return true;
    }
    if ((k->key == tk::Key::Tab && shift) || k->key == tk::Key::PageUp) {
      previous = true;
      return true;
    }
    return false;
  });
  // Several presses in one pass still move by one tab, and next wins over previous.
  if (next) return (current + 1) % count;
  // Adding count first keeps the unsigned value from wrapping: of 5 tabs, 0 leads to 4.
  if (previous) return (current + count - 1) % count;
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::winui
