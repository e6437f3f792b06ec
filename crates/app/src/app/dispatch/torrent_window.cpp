// The torrent windows of the dialog pass: Add trackers, a download's file list, whose choice is
// applied as it changes, and the add-torrent window, opened for a source one at a time with
// the sources handed over meanwhile waiting in order, whose answer becomes a torrent row.
#include "jvr_engine/rt/runtime.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/categories/paths.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/settings/categories.hpp"
#include "skerrydownloadmanager/torrentdlg/add_trackers.hpp"
#include "skerrydownloadmanager/torrentdlg/dialog.hpp"
#include "skerrydownloadmanager/torrentdlg/torrent_add.hpp"
#include "skerrydownloadmanager/torrentfiles/torrent_files.hpp"

namespace skerrydownloadmanager::app {

// Opens the window for a source, or puts the source in line when one is already open. An empty
// source opens a window that takes its address from the user.
void App::open_torrent_dialog_with(std::string source, std::optional<RequestParts> request) {
  source = std::string(kiln_text::trim_ascii(source));
  windows.pending_windows.main = true;
  if (windows.torrent_dialog) {
    // A source already in the open window or in the line is not queued twice. An empty source
    // never matches the open window, but it does match an empty one that is waiting.
    const bool known = (!source.empty() && windows.torrent_dialog->source == source) ||
                       std::ranges::any_of(windows.waiting_torrents, [&](const auto& waiting) {
                         return waiting.first == source;
                       });
    if (!known) windows.waiting_torrents.emplace_back(std::move(source), std::move(request));
    return;
  }
  // The window is made in place and filled through `d`, so every early return below leaves it open
  // with what has been set so far.
  torrentdlg::TorrentDialog& d = windows.torrent_dialog.emplace();
  d.source = std::move(source);
  d.request = std::move(request);
  d.downloads = list.download_dir.path;
  d.category_dirs = list.settings.category_dirs;
  d.folder = model::display_path(
      model::category_folder(model::Category::Tag::Torrents, d.downloads, d.category_dirs));
  d.known_hashes = session_hashes();
  d.host = work.torrents;
  // With nothing to look up, the window asks the clipboard for a source to offer and no look-up
  // starts.
  if (d.source.empty()) {
    d.prefill = jvr_platform::clipboard::Prefill::ask();
    return;
  }
  if (!links.runtime) {
    d.error = i18n::t("The download engine is not running");
    return;
  }
  // Without a context the handle stays at its default and the look-up still starts.
  tk::RepaintHandle repaint;
  if (links.ctx) repaint = links.ctx->repaint_handle();
  d.look_up(*links.runtime, repaint);
}

void App::add_trackers_row(tk::Ui& ui) {
  if (!windows.add_trackers) return;
  auto shown = windows.add_trackers->show(ui);
  if (dialogs::is_open(shown)) return;
  // The id is read before the reset destroys the window that holds it.
  const std::uint64_t id = windows.add_trackers->id;
  windows.add_trackers.reset();
  ui.request_repaint();
  if (auto* done = std::get_if<dialogs::Done<std::vector<std::string>>>(&shown))
    torrent_act(id, torrents::Act{torrents::Act::AddTrackers{std::move(done->value)}});
}

void App::torrent_files_row(tk::Ui& ui) {
  if (!windows.torrent_files) return;
  // The figures are refreshed only while the row and the torrent host both exist. The window is
  // shown either way, with what it last had.
  if (const auto* row = item(windows.torrent_files->id); row && work.torrents) {
    windows.torrent_files->follow(*row, *work.torrents, Clock::now());
    // The figures move while the torrent runs, whether or not anything else asks for a frame.
    if (row->live) ui.request_repaint(std::chrono::duration<double>(1.0));
  }
  const auto shown = windows.torrent_files->show(ui);
  if (!dialogs::is_open(shown)) {
    windows.torrent_files.reset();
    ui.request_repaint();
    return;
  }
  // The selection is taken while the window stays open, so a choice takes effect without closing
  // it. Most frames have none and end here.
  auto choice = windows.torrent_files->take_selection();
  if (!choice) return;
  // The id is copied, and the row is looked up again after choose_files, since that call may
  // change the row's status.
  const std::uint64_t id = windows.torrent_files->id;
  choose_files(id, std::move(choice->chosen), choice->all, choice->size);
  // A finished download that fetches files added to it is no longer complete.
  if (const auto* row = item(id); row && row->status != model::Status::Complete)
    windows.torrent_files->complete = false;
}

void App::torrent_dialog_row(tk::Ui& ui) {
  // The list is emptied before the loop, so commands added during it are kept for the next pass
  // rather than changing the vector being walked.
  for (jvr_ipc::Command& command : std::exchange(windows.pending_windows.torrents, {})) {
    if (!command.url) continue;
    std::optional<RequestParts> request;
    // Only http and https addresses carry request details from the command. Other sources, such as
    // a magnet link, go on with none.
    if (auto address = jvr_engine::url::Url::parse(kiln_text::trim_ascii(*command.url));
        address && (address->scheme() == "http" || address->scheme() == "https"))
      request = request_parts(*address, std::nullopt, command, false);
    open_torrent_dialog_with(*command.url, std::move(request));
  }
  if (!windows.torrent_dialog) {
    if (windows.waiting_torrents.empty()) return;
    // The next source opens a frame after the window before it closed.
    if (std::exchange(windows.torrent_dialog_closed, false)) {
      // The flag was cleared by the exchange, so this frame opens nothing and the repaint brings
      // the next one, which does. With A closed and B waiting, B opens one pass after this.
      ui.request_repaint();
      return;
    }
    // open_torrent_dialog_with fills the empty window slot, which ends the loop and leaves later
    // sources waiting in order. Each entry is popped before the call so it cannot be found as its
    // own duplicate.
    while (!windows.torrent_dialog && !windows.waiting_torrents.empty()) {
      auto [source, request] = std::move(windows.waiting_torrents.front());
      windows.waiting_torrents.pop_front();
      open_torrent_dialog_with(std::move(source), std::move(request));
    }
    ui.request_repaint();
    return;
  }
  if (!links.runtime) return;
  auto shown = windows.torrent_dialog->show(ui, *links.runtime);
  if (dialogs::is_open(shown)) return;
  windows.torrent_dialog.reset();
  // This makes the next pass wait a frame before it opens a waiting source.
  windows.torrent_dialog_closed = true;
  if (auto* done = std::get_if<dialogs::Done<torrentdlg::TorrentAdd>>(&shown)) {
    torrentdlg::TorrentAdd& add = done->value;
    // The folder is remembered for its category only when the setting asks for it. This must
    // precede add_torrent, which is given `add` by move.
    if (list.settings.change_folder_on_last &&
        list.settings.keep_category_dir(settings::published_categories(), add.category, add.folder,
                                        list.download_dir.path))
      links.list_dirty = true;
    add_torrent(std::move(add));
  }
  ui.request_repaint();
}

}  // namespace skerrydownloadmanager::app
