#pragma once
// Popup windows: where they go on the screen, how they are created and styled once, and
// whether another program took the foreground.

#include <optional>
#include <string_view>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::chrome {

// Whether the pointer moving from `from` to `to` heads into the rectangle (a sub-menu).
bool heading_into(tk::Pos2 from, tk::Pos2 to, tk::Rect rect);

// The top-left corner of a popup of this size asked at (x, y) inside the work area; the
// opener is the parent menu's rectangle when a sub-menu is placed.
tk::Pos2 place_in(float x, float y, float width, float height, std::optional<tk::Rect> opener,
                  std::optional<tk::Rect> work_area, bool rtl);
// The same in the work area of the monitor under the point, for the interface's direction.
tk::Pos2 place_menu(tk::Ui& ui, float x, float y, float width, float height,
                    std::optional<tk::Rect> opener);

// A hidden, undecorated popup-menu window without a taskbar entry; the caller adds its
// position and size.
tk::ViewportBuilder popup_viewport(std::string_view title);
// Marks the program's window of this title as a styled popup once; true only in the call
// that did it.
bool style_popup(tk::Context& ctx, std::string_view title, bool native);
// Shows the styled window and repaints it and the calling window.
void show_popup(tk::Ui& ui, tk::Id viewport);
// A flyout's background with the theme's border, for owners that draw a popup themselves.
void popup_surface(winui::Painter& p, tk::Rect rect);
// The foreground window belongs to another process.
bool another_program_in_front();

}  // namespace skerrydownloadmanager::chrome

namespace skerrydownloadmanager::winui {

// Notes that a menu was drawn in this frame of the root window.
void menu_drawn(tk::Ui& ui);

}  // namespace skerrydownloadmanager::winui
