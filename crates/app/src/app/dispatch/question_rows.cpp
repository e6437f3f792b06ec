// The dialog pass's rows for Click'n'Load's site question and the extraction queue's two
// questions.
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/cnl/cnl.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"

namespace skerrydownloadmanager::app {

// The question stays with work.cnl until it is answered. Each frame draws it, and cnl_answered
// runs only once the window is no longer open.
void App::cnl_row(tk::Ui& ui) {
  const auto& asked = work.cnl.dialog();
  if (!asked) return;
  crash::window("cnl-site");
  const auto shown = asked->show(ui);
  if (dialogs::is_open(shown)) return;
  const auto* done = std::get_if<dialogs::Done<cnl::Answer>>(&shown);
  // Closing the window without choosing counts as NotNow, so the question always gets an answer.
  cnl_answered(done ? done->value : cnl::Answer::NotNow);
  ui.request_repaint();
}

void App::needs_7zip_row(tk::Ui& ui) {
  auto& tool = work.extracts.tool;
  if (!tool) return;
  crash::window("needs-7zip");
  if (dialogs::is_open(tool->show(ui))) return;
  // The outcome is not looked at: however the window closes, the question is just dropped.
  tool.reset();
  ui.request_repaint();
}

void App::archive_password_row(tk::Ui& ui) {
  auto& asking = work.extracts.asking;
  if (!asking) return;
  crash::window("archive-password");
  const std::string name = asking->job.archive.filename().string();
  const auto shown = asking->show(ui, name);
  if (dialogs::is_open(shown)) return;
  const auto* done = std::get_if<dialogs::Done<std::optional<std::string>>>(&shown);
  // A dismissed window answers with no password, the same nullopt that a Done without one carries,
  // so the queue is told either way.
  work.extracts.answer(done ? done->value : std::nullopt);
  ui.request_repaint();
}

}  // namespace skerrydownloadmanager::app
