// The main window's pass of the notification area: a close turned into hiding, a minimize into
// hiding, and the icon's menu and tooltip, which are windows of that pass.
#include "app/core/app_log.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/windowed/windowed.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace ptray = jvr_platform::tray;
using namespace std::chrono_literals;

// The popups follow the pointer and the menu's own animation while they show.
constexpr auto kPopupPace = 100ms;

}  // namespace

void App::tray_pass(tk::Ui& ui) {
  if (ui.close_requested() || std::exchange(main_state.close_asked, false)) {
    if (!frames.quitting && !ui.info().ending && main_window.tray_icon &&
        list.settings.close_to_tray) {
      // Turned down: the window stays.
      ui.context().viewport(ui.viewport_id()).info().close_requested = false;
      const ptray::Icon icon = tray_icon_now();
      if (icon == ptray::Icon::Gone) {
        log().info("close: no visible tray icon; minimizing to the taskbar");
        dialogs::minimize(ui);
      } else {
        log().info("close: hidden to the notification area (tray icon: {})",
                   ptray::to_string(icon));
        hide_to_tray(ui.context());
      }
    } else {
      if (ui.info().ending)
        log().info("close: quitting, as the program is asked to end");
      else
        log().info("close: quitting");
      frames.quitting = true;
    }
  }
  win32::main_minimize(ui, main_window.minimize);
  if (main_window.minimize.asked) ui.request_repaint();

  if (!main_window.tray_icon) return;
  TrayRecord& t = *main_window.tray_icon;
  if (t.popup.is_open()) {
    if (const auto chosen = t.popup.show(ui, t.menu)) t.commands.push_back(*chosen);
    ui.request_repaint(t.popup.is_open() ? std::chrono::duration<double>(kPopupPace)
                                         : std::chrono::duration<double>::zero());
  } else if (const auto at = t.icon->hover()) {
    tray::show_tooltip(ui, *at, t.tooltip.value_or(windowed::main_title()));
    ui.request_repaint(kPopupPace);
  }
}

}  // namespace skerrydownloadmanager::app
