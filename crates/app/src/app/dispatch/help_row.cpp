// Row 0 of the dialog pass: the language window, then the first run's offers and the
// browser-extension window.
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/existing_files.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/helpers/offer.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/langpick/picker.hpp"
#include "skerrydownloadmanager/renderer/live.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"

namespace skerrydownloadmanager::app {

void App::help_dialogs(tk::Ui& ui) {
  language_row(ui);
  helpers_row(ui);
  existing_files_row(ui);
  extension_row(ui);
  help_windows_row(ui);
}

void App::existing_files_row(tk::Ui& ui) {
  if (!windows.existing_files) return;
  if (dialogs::is_open(windows.existing_files->show(ui))) return;
  windows.existing_files.reset();
  ui.request_repaint();
}

void App::language_row(tk::Ui& ui) {
  if (!windows.language_picker) return;
  crash::window("language");
  const bool asked = list.settings.language_asked;
  tk::Context& ctx = ui.context();
  // Every native name of the list draws in its own script. Reading them is the program's own
  // work, not the drawing way's, when the window opens with the first frame.
  renderer::own_work_begin();
  (void)theme::load_fonts(ctx, true);
  renderer::own_work_end();
  langpick::Picker& picker = *windows.language_picker;
  const std::string title(i18n::t(picker.first_run ? "Choose a language" : "Language"));
  const auto shown = dialogs::window<langpick::Row>(
      ui, "language", title, langpick::kWindowSize, false,
      [&](tk::Ui& w, float, tk::Pos2 corner) { return picker.show(w, corner); });
  if (dialogs::is_open(shown)) return;
  windows.language_picker.reset();
  if (const auto* done = std::get_if<dialogs::Done<langpick::Row>>(&shown)) {
    std::optional<std::string> code = done->value;
    // At the first start the system's own language keeps the program following the system.
    if (!asked && code == i18n::system_code()) code.reset();
    run(Cmd::language(code), std::nullopt, ctx);
    (void)theme::load_fonts(ctx, false);
  } else {
    (void)theme::load_fonts(ctx, false);
    if (!asked) {
      list.settings.language_asked = true;
      links.list_dirty = true;
    }
  }
  ui.request_repaint();
}

void App::helpers_row(tk::Ui& ui) {
  auto& s = list.settings;
  // Asked once per installation, after the language; the flag is kept even when both helpers
  // are there already.
  if (!windows.language_picker && s.language_asked && !s.helpers_asked) {
    s.helpers_asked = true;
    links.list_dirty = true;
    if (!windows.helpers_window) windows.helpers_window = helpers::Helpers::worth_asking();
  }
  if (!windows.helpers_window) return;
  crash::window("helpers");
  if (!windows.helpers_window->show(ui, links.runtime)) return;
  windows.helpers_window.reset();
  ui.request_repaint();
}

}  // namespace skerrydownloadmanager::app
