// Delete with files: each finished file goes to a trash, and the user hears which of them no
// trash took and are gone for good.
#include <chrono>
#include <string>

#include "app/core/app_log.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/trash_progress.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::app {
namespace {

// The window shows only for work that takes a while: a few files go before it would have
// been read.
constexpr auto kTrashWindowAfter = std::chrono::milliseconds(300);

}  // namespace

void App::take_trashed() {
  const auto ended = work.trashing.take_ended();
  if (!ended) return;
  windows.trashing_closed = false;
  for (const auto& [name, error] : ended->kept)
    windows.notice =
        Notice{"Delete", kiln_i18n::fill(i18n::t("{file} could not be deleted from the disk: "
                                                 "{error}"),
                                         {{"file", name}, {"error", error}})};
  tell_kept_out_of_trash(ended->for_good);
}

void App::trashing_row(tk::Ui& ui) {
  const auto going = work.trashing.progress();
  if (!going || windows.trashing_closed) return;
  const auto since = std::chrono::steady_clock::now() - going->since;
  if (since < kTrashWindowAfter) {
    ui.request_repaint(
        std::chrono::duration_cast<std::chrono::milliseconds>(kTrashWindowAfter - since));
    return;
  }
  crash::window("trashing");
  const dialogs::TrashProgress shown{going->done, going->total};
  if (dialogs::is_open(shown.show(ui))) return;
  windows.trashing_closed = true;
  ui.request_repaint();
}

void App::tell_kept_out_of_trash(const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::string joined;
  for (const std::string& name : names)
    joined += (joined.empty() ? "" : ", ") + name;
  windows.notice = Notice{
      std::string(i18n::t("Delete")),
      kiln_i18n::fill(i18n::tn(names.size(),
                               "{n} file could not be put in a trash and was deleted for good: "
                               "{files}",
                               "{n} files could not be put in a trash and were deleted for good: "
                               "{files}"),
                      {{"files", joined}})};
}

}  // namespace skerrydownloadmanager::app
