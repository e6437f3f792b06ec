// The Find window: its body in a dialog window of its own, and what a done find does.
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::app {

// Runs for each drawn frame and returns at once unless windows.find_bar is set. The bar exists as
// long as the window is open.
void App::find_window(tk::Ui& ui) {
  if (!windows.find_bar) return;
  crash::window("find");
  const auto shown = dialogs::window<find::Query>(
      ui, "find", std::string(i18n::t("Find file")), find::kWindowSize, false,
      [&](tk::Ui& w, float, tk::Pos2 corner) -> dialogs::Outcome<find::Query> {
        switch (windows.find_bar->body(w, corner.x, corner.y)) {
          case find::Outcome::done:
            // Copies the query out of the bar, which is destroyed below before the result is used.
            return dialogs::Done<find::Query>{windows.find_bar->query};
          case find::Outcome::closed:
            return dialogs::Closed{};
          case find::Outcome::open:
            break;
        }
        return dialogs::Open{};
      });
  if (dialogs::is_open(shown)) return;
  // Reset for a done and a closed find alike. Only a done one replaces last_find and searches, so
  // closing the window keeps the earlier query.
  windows.find_bar.reset();
  if (const auto* done = std::get_if<dialogs::Done<find::Query>>(&shown)) {
    windows.last_find = done->value;
    find_next(*windows.last_find);
  }
  ui.request_repaint();
}

}  // namespace skerrydownloadmanager::app
