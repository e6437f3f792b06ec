// Row 15 of the dialog pass: the File Properties windows, and what a done window's edits do to
// its download.
#include <algorithm>

#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/dialogs/upkeep.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/properties/properties.hpp"
#include "skerrydownloadmanager/torrentfiles/torrent_files.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;
using jvr_engine::state::ResumeState;

// Rewrites the download's resume state when it loads; a write that fails is let go, since the
// download's own address decides its next start.
template <typename F>
void rewrite_state(const fs::path& dest, F&& change) {
  // Both the load and the write use this one path, worked out from the download's destination.
  // When no state loads there, `change` never runs and no file is made.
  const fs::path path = jvr_engine::state::state_path(dest);
  auto state = ResumeState::load(path);
  if (!state) return;
  change(*state);
  (void)state->write(path);
}

}  // namespace

// A download has at most one properties window. Asking again for an id that already has one only
// sets `raise`, which properties_row acts on in its next pass.
void App::properties(std::uint64_t id) {
  if (const auto open =
          std::ranges::find(windows.properties_windows, id, &properties::Properties::id);
      open != windows.properties_windows.end()) {
    open->raise = true;
    return;
  }
  // An id with no row left opens nothing, so a window always starts from a live item.
  if (const model::Item* row = item(id))
    windows.properties_windows.push_back(properties::Properties::open(*row, debrid_route()));
}

void App::properties_row(tk::Ui& ui) {
  if (windows.properties_windows.empty()) return;
  // The walk below only gathers what finished windows ask for. Applying edits or running a command
  // can reach rows and other windows, so that waits until erase_if is done with the vector.
  std::vector<properties::Changes> edits;
  std::vector<std::uint64_t> file_lists;
  // Returning true removes the window: its download is gone, it finished with edits, or it was
  // closed without them. Returning false keeps it for the next frame.
  std::erase_if(windows.properties_windows, [&](properties::Properties& w) {
    const model::Item* row = item(w.id);
    if (!row) return true;
    if (std::exchange(w.raise, false))
      dialogs::raise(ui, dialogs::viewport_of(properties::window_name(w.id)));
    crash::window("properties");
    const auto shown = w.show(ui, *row);
    if (std::holds_alternative<dialogs::Done<dialogs::Nothing>>(shown)) {
      // The changes are worked out here because the window is erased as soon as this returns true.
      edits.push_back(properties::changes_of(w, *row));
      return true;
    }
    // A window closed in any other way than Done drops its edits.
    if (!dialogs::is_open(shown)) return true;
    if (std::exchange(w.files_asked, false)) file_lists.push_back(w.id);
    return false;
  });
  for (properties::Changes& c : edits)
    apply_properties(std::move(c));
  for (const std::uint64_t id : file_lists) {
    // The edits were applied in between, so the row is looked up again before the command runs.
    if (!item(id)) continue;
    run(Cmd(Cmd::Kind::TorrentFiles), id, ui.context());
    // The command may have opened no window, or left one for another download. The owner is set
    // only when the file list belongs to this id.
    if (windows.torrent_files && windows.torrent_files->id == id)
      windows.torrent_files->owner = properties::window_name(id);
  }
  if (!edits.empty()) ui.request_repaint();
}

void App::apply_properties(properties::Changes changes) {
  model::Item* row = item(changes.id);
  if (!row) return;
  row->description = std::move(changes.description);
  row->login = std::move(changes.login);
  row->set_referer(std::move(changes.referer));
  // An empty `direct` means the choice was left alone. When set, final_url goes back to the
  // download's own address, so the resume state no longer holds the address reached under the
  // earlier choice.
  if (changes.direct) {
    row->direct = *changes.direct;
    rewrite_state(row->dest, [](ResumeState& s) { s.final_url = s.url; });
    row->note(std::string(i18n::t(*changes.direct
                                      ? "Set to download directly, not through the debrid account"
                                      : "Set to download through the debrid account")));
  }
  // A new address replaces both addresses in the resume state and the row's own. If `direct` was
  // set too, this later write wins for final_url.
  if (changes.address) {
    const jvr_engine::url::Url& fresh = *changes.address;
    rewrite_state(row->dest, [&](ResumeState& s) { s.url = s.final_url = fresh; });
    // The file address belonged to the old address.
    row->file_url = std::nullopt;
    const std::string host = fresh.host().empty() ? "?" : fresh.host();
    row->note(kiln_i18n::fill(i18n::t("Address changed to {host}"), {{"host", i18n::ltr(host)}}));
    row->url = fresh;
    // The old failure was about the old address. Only a row in Error becomes Stopped; a row in any
    // other status keeps it.
    row->error.reset();
    if (row->status == model::Status::Error) set_status(*row, model::Status::Stopped);
  }
  links.list_dirty = true;
  if (changes.folder && *changes.folder != row->dest.parent_path())
    if (auto dest = jvr_engine::naming::destination(*changes.folder, row->file_name))
      start_move(row->id, *dest);
}

}  // namespace skerrydownloadmanager::app
