#pragma once
// Group D of the application state: main-window state that is not a dialog.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "jvr_platform/hotkey.hpp"
#include "skerrydownloadmanager/app/clock.hpp"
#include "skerrydownloadmanager/app/tray_state.hpp"
#include "skerrydownloadmanager/dialogs/frames.hpp"

namespace skerrydownloadmanager::app {

struct MainWindow {
  bool show_categories = true;
  std::array<bool, 4> branches{};
  // The notification-area icon; none until made, and for good when making it failed.
  std::optional<TrayRecord> tray_icon;
  // The limiter state the icon's menu shows; none until the icon was tried.
  std::optional<bool> limiter_shown;
  // Hidden in the notification area.
  bool window_hidden = false;
  std::optional<Clock::time_point> last_focus;
  std::optional<Clock::time_point> next_trim;
  std::uint32_t trims = 0;
  // Present only after a start with the session, until the icon shows or the wait ends.
  std::optional<LoginWait> login_wait;
  std::optional<jvr_platform::hotkey::GlobalHotkey> hotkey;
  win32::MainMinimize minimize;
  // Shown again from the tray: the window system may still report it minimized for a while,
  // which is no new minimize.
  bool restoring = false;

  // Branches 1 to 4 of the category tree; 0 does nothing.
  void toggle(std::size_t branch);
};

}  // namespace skerrydownloadmanager::app
