/*
 * Shows captioned drop-down lists whose choices are stored as item texts, not indices. In each
 * frame list() turns the stored text into an index, lets the control change it, and writes the
 * text back. The name keys both the state and the note, so two lists can share kSizes and still
 * choose apart.
 */
#include <string>

#include "../gallery.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"

namespace gallery {
namespace {

namespace winui = skerrydownloadmanager::winui;
namespace palette = skerrydownloadmanager::palette;

constexpr std::string_view kFruit[] = {"Apple", "Banana", "Blueberry", "Cherry"};
constexpr std::string_view kSizes[] = {"Small", "Medium", "Large & heavy"};

// One captioned list; its choice kept in the page's state.
void list(Page& page, float y, std::string_view caption, std::span<const std::string_view> items,
          std::string_view name, bool enabled) {
  tk::Ui& ui = page.ui;
  winui::Painter p{ui, tk::Layer::Middle, {{0, 0}, {page.width, page.height}}, winui::axis()};
  winui::text(p, 10, y + 14, caption, winui::look().palette()[palette::Role::text]);
  std::string& value = page.state.values[std::string(name)];
  // Index 0 stands when the stored text matches no item, as with the empty text of the first
  // frame.
  std::size_t selected = 0;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == value) selected = i;
  if (const auto changed = winui::combo_light(ui, on_surface({{70, y}, {250, y + 21}}), items,
                                              selected, enabled, name))
    selected = *changed;
  // Reads an item even when nothing changed, so the list must not be empty.
  value = std::string(items[selected]);
  note(ui, name, std::string(name) + " " + value);
}

}  // namespace

// Two drop-down lists of one window and a disabled one.
void dropdowns(Page& page) {
  list(page, 20, "Fruit:", kFruit, "fruit", true);
  list(page, 60, "Size:", kSizes, "size", true);
  list(page, 100, "Off:", kSizes, "off", false);
  note_pointer(page.ui);
}

}  // namespace gallery
