// Rows 13, 14 and 17 of the dialog pass: the download-limit notice, the turn-off countdown and
// the Find window.
#include <utility>

#include "app/core/app_log.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/speed_settings.hpp"
#include "skerrydownloadmanager/dialogs/turn_off.hpp"
#include "skerrydownloadmanager/find/dialog.hpp"
#include "skerrydownloadmanager/find/find.hpp"

namespace skerrydownloadmanager::app {

void App::limit_notice_row(tk::Ui& ui) {
  if (!windows.limit_notice) return;
  crash::window("limit-notice");
  if (dialogs::is_open(windows.limit_notice->show(ui))) return;
  windows.limit_notice.reset();
  ui.request_repaint();
}

void App::turn_off_row(tk::Ui& ui) {
  if (!frames.turn_off) return;
  crash::window("turn-off");
  const auto shown = frames.turn_off->show(ui);
  if (dialogs::is_open(shown)) return;
  // Only a Done turns the computer off. Any other way of ending the countdown window cancels it.
  if (std::holds_alternative<dialogs::Done<dialogs::Nothing>>(shown)) {
    turn_off_now();
  } else {
    cancel_turn_off();
  }
  ui.request_repaint();
}

void App::find_row(tk::Ui& ui) {
  if (!windows.find_bar) return;
  crash::window("find");
  const auto shown = windows.find_bar->show(ui);
  if (dialogs::is_open(shown)) return;
  // The exchange closes the window and keeps its query alive for the search below.
  find::Query query = std::exchange(windows.find_bar, std::nullopt)->query;
  if (std::holds_alternative<dialogs::Done<dialogs::Nothing>>(shown)) {
    // The search runs before the query is moved into last_find; the other way round it would
    // search with a moved-from query. A dismissed window leaves last_find as it was.
    find_next(query);
    windows.last_find = std::move(query);
  }
  ui.request_repaint();
}

}  // namespace skerrydownloadmanager::app
