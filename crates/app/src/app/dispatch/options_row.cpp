// Row 29 of the dialog pass: the options window, and what its outcome does to the live settings.
#include "app/core/app_log.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/apply_options.hpp"
#include "skerrydownloadmanager/app/unix_now.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/remote/remote.hpp"
#include "skerrydownloadmanager/settings/categories.hpp"

namespace skerrydownloadmanager::app {

// Clears both kinds of snooze, the timed one and the one until restart, along with the saved end
// time and the count of missed completions.
void App::resume_snooze() {
  list.complete_snoozed_until.reset();
  list.complete_snoozed_to_restart = false;
  list.settings.complete_snoozed_until.reset();
  frames.missed_completions = 0;
  links.list_dirty = true;
  log().info("download complete: the snooze ended by hand");
}

void App::options_row(tk::Ui& ui) {
  if (!windows.options_window) return;
  // This is read before show, so the snooze passed to the window in the same frame is already the
  // ended one.
  if (windows.options_window->take_resume_now()) resume_snooze();
  crash::window("options");
  const auto shown = windows.options_window->show(ui, list.snooze(), unix_now());
  if (dialogs::is_open(shown)) return;
  // The window leaves the member here, yet its snapshot is still needed for the merge below.
  const options::OptionsDialog ended = std::move(*std::exchange(windows.options_window, {}));
  ui.request_repaint();
  if (const auto* done = std::get_if<dialogs::Done<settings::Settings>>(&shown)) {
    // The merge starts from the live settings rather than the window's result, since they may have
    // changed while the window was open. The snapshot gives the values to compare the result
    // against.
    settings::Settings merged = list.settings;
    settings::Settings::merge_changes(merged, ended.snapshot, done->value);
    apply_options(*this, std::move(merged));
    return;
  }
  // Closed: what the window previewed goes back to the live settings.
  list.settings.publish_categories(settings::published_categories());
  if (work.remote) work.remote->apply(remote::config(list.settings));
}

}  // namespace skerrydownloadmanager::app
