#pragma once
// The notification-area icon's menu in the program's popup menu, opened where the icon asked,
// and the X tray icon's tooltip in a small popup window of ours.

#include <optional>
#include <string_view>
#include <vector>

#include "jvr_platform/tray.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/chrome/menu.hpp"
#include "skerrydownloadmanager/tray/menu.hpp"

namespace skerrydownloadmanager::tray {

// The entries as the popup menu shows them: the labels as translated last (so `relabel`
// shows), names of downloads as they are.
std::vector<chrome::MenuEntry<TrayCmd>> popup_entries(const Menu& menu);

class MenuPopup {
 public:
  // Opens at a point of the screen in pixels, as the icon's menu request gives it.
  void open_at(int x, int y);
  bool is_open() const { return at_.has_value(); }
  // One frame of the open menu, called by the window that owns it; the chosen command in the
  // frame it is chosen. Any outcome but open closes the menu.
  std::optional<TrayCmd> show(tk::Ui& ui, const Menu& menu);

 private:
  std::optional<tk::Pos2> at_;  // screen pixels
};

// The title of the tooltip's window.
inline constexpr std::string_view kTooltipTitle = "skerrydownloadmanager tray tooltip";

// The tooltip window below the point where the pointer came onto the icon, for this frame.
void show_tooltip(tk::Ui& ui, const jvr_platform::tray::Hover& at, std::string_view text);

}  // namespace skerrydownloadmanager::tray
