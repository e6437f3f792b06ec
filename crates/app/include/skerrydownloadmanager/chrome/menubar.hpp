#pragma once
// The menu-bar strip: five headings, 20 points high, at the top of the main window.

#include <optional>

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::chrome {

struct MenuBarInput {
  float x = 0;  // the strip's left edge in window coordinates
  float y = 0;
  float width = 0;
  std::optional<std::size_t> open;  // the heading whose menu shows
};
// A heading the user asked to open this frame (a click, an expand request, hovering another
// heading while one is open).
struct MenuBarAnswer {
  std::optional<std::size_t> open;
  tk::Rect heading;  // the screen rectangle of that heading
};
MenuBarAnswer menu_bar(tk::Ui& ui, const MenuBarInput& in);
// The screen rectangle of a heading.
tk::Rect heading_rect(tk::Ui& ui, const MenuBarInput& in, std::size_t index);

}  // namespace skerrydownloadmanager::chrome
