// Row 16 of the dialog pass: the Verify checksum windows, and the checksums they end with
// stored on their downloads.
#include <algorithm>

#include "jvr_toolkit/ui.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/checksum/checksum.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::app {

void App::open_checksum(std::uint64_t id) {
  // One window per download: asking again for an id that already has one changes nothing.
  if (std::ranges::find(windows.checksum_dialogs, id, &checksum::ChecksumDialog::id) !=
      windows.checksum_dialogs.end())
    return;
  const model::Item* row = item(id);
  if (!row) return;
  // The window gets a file path only for a complete download; otherwise it opens without one.
  std::optional<std::filesystem::path> path;
  if (row->status == model::Status::Complete) path = row->dest;
  windows.checksum_dialogs.emplace_back(id, row->checksum, std::move(path));
}

void App::checksum_row(tk::Ui& ui) {
  if (windows.checksum_dialogs.empty()) return;
  std::vector<std::pair<std::uint64_t, jvr_engine::verify::Hash>> kept;
  // Closed windows are erased during the pass and their hashes set aside, so rows change only
  // after the loop. A window closed without a hash leaves its row as it was.
  std::erase_if(windows.checksum_dialogs, [&](checksum::ChecksumDialog& dialog) {
    crash::window("checksum");
    const auto shown = dialog.show(ui);
    if (dialogs::is_open(shown)) return false;
    if (const auto* done = std::get_if<dialogs::Done<jvr_engine::verify::Hash>>(&shown))
      kept.emplace_back(dialog.id, done->value);
    ui.request_repaint();
    return true;
  });
  for (auto& [id, hash] : kept) {
    // The download may have left the list while its window was open; its hash is then dropped.
    model::Item* row = item(id);
    if (!row) continue;
    // The note reads the algorithm before the hash is moved into the row.
    row->note(kiln_i18n::fill(i18n::t("Expected checksum set ({algorithm})"),
                              {{"algorithm", std::string(jvr_engine::verify::name(hash.algo))}}));
    row->checksum = std::move(hash);
    mark_changed(*row);
    links.list_dirty = true;
  }
}

}  // namespace skerrydownloadmanager::app
