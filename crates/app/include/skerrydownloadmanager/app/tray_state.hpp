#pragma once
// What joins the main window to the notification area: the icon with its menu, the window's
// state towards it, and the decisions the controller's tray step takes on them.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jvr_platform/hotkey.hpp"
#include "jvr_platform/tray.hpp"
#include "skerrydownloadmanager/dialogs/frames.hpp"
#include "skerrydownloadmanager/tray/menu.hpp"
#include "skerrydownloadmanager/tray/popup.hpp"

namespace skerrydownloadmanager::app {

// The icon, made once per run, with its menu and what the menu last showed.
struct TrayRecord {
  using Clock = std::chrono::steady_clock;

  std::unique_ptr<jvr_platform::tray::TrayIcon> icon;
  tray::Menu menu{false};
  tray::MenuPopup popup;
  // The icon's and the menu's commands, run by the next tray step in arrival order.
  std::vector<tray::TrayCmd> commands;
  std::optional<std::string> tooltip;
  std::optional<Clock::time_point> tooltip_at;
  std::vector<std::pair<std::uint64_t, std::string>> downloads;
  std::optional<bool> queue_running;
};

// The wait of a start with the session for the notification area to show the icon.
struct LoginWait {
  using Clock = std::chrono::steady_clock;

  Clock::time_point began;
  std::optional<Clock::time_point> icon_seen;
  std::optional<Clock::time_point> checked;
};

// The main window as the toolkit reports it, for the icon's left click.
struct WindowView {
  std::optional<bool> minimized;
  std::optional<bool> focused;
  bool hidden = false;            // hidden in the notification area
  bool recently_focused = false;  // had the focus less than 0.5 s ago
  bool covered = false;           // another program's window lies over it
};

// True: the click shows the window; false: it hides it in the notification area.
bool click_shows(const WindowView& view);

// How long after the trim numbered `count` (from 0) the next one comes: 2 s, 118 s, then 600 s.
std::chrono::seconds next_trim(std::uint32_t count);

}  // namespace skerrydownloadmanager::app
