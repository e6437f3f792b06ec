// Taking rows off the list, with or without their files.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/place.hpp"
#include "skerrydownloadmanager/app/replace.hpp"
#include "skerrydownloadmanager/dialogs/delete_questions.hpp"
#include "skerrydownloadmanager/torrents/files.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"
#include "skerrydownloadmanager/trash/trash.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::error_code remove_files_of(const fs::path& dest, bool with_file) {
  std::error_code ec;
  fs::remove(jvr_engine::state::state_path(dest), ec);
  fs::remove(jvr_engine::naming::part_path(dest), ec);
  if (with_file) ec = trash::discard_file(dest);
  return ec;
}

void App::remove_download(std::uint64_t id, bool files_too) {
  take_off(std::span<const std::uint64_t>(&id, 1), files_too);
}

std::vector<std::uint64_t> App::take_off(std::span<const std::uint64_t> ids, bool files_too) {
  // One pass finds every row asked for; a look-up per id would cost the whole list each time.
  const std::unordered_map<std::uint64_t, std::size_t> at = positions();
  std::vector<std::uint64_t> order;
  std::unordered_set<std::uint64_t> gone;
  for (const std::uint64_t id : ids) {
    const auto found = at.find(id);
    if (found == at.end() || list.items[found->second].live || !gone.insert(id).second) continue;
    order.push_back(id);
  }
  if (order.empty()) return order;
  // How many rows aim at each file: a file goes with the last row of the list that names it.
  std::unordered_map<std::string, std::size_t> places;
  if (files_too)
    for (const model::Item& row : list.items)
      ++places[place_key(row.dest)];
  for (const std::uint64_t id : order)
    release_link(list.items[at.at(id)]);
  // An extraction of the rows' archives ends with them.
  work.extracts.forget(order);
  std::vector<Leaving> leaving;
  bool videos = false;
  for (const std::uint64_t id : order) {
    const model::Item& row = list.items[at.at(id)];
    if (row.torrent) {
      // The torrent service deletes a torrent's files itself, when it runs; the kept .torrent
      // goes in any case.
      if (work.torrents && links.runtime) {
        work.torrents->forget(links.runtime->executor(), row.torrent->hash, files_too);
      } else {
        torrent_rename::on_forget_torrent(row.torrent->hash);
      }
      if (const auto kept = torrents::torrent_file(row.torrent->hash)) {
        std::error_code ignored;
        fs::remove(*kept, ignored);
      }
    }
    // Galleries keep their folder.
    if (!files_too || row.torrent || row.gallery) continue;
    // The finished file goes only while it is still this row's own: a file moved away, or one
    // that another row names, stays.
    std::size_t& holders = places[place_key(row.dest)];
    const bool shared = holders > 1;
    --holders;
    Leaving files{row.dest, row.file_name, !shared,
                  row.status == model::Status::Complete && !row.moved_away && !shared,
                  std::nullopt};
    // What yt-dlp left beside it goes too; another row's side files are not among them.
    if (row.video) {
      files.video.emplace(id, row.video->parts);
      videos = true;
    }
    if (shared && !files.video) continue;
    leaving.push_back(std::move(files));
  }
  // The files go on a worker: the names the other rows claim are gathered once, while the list
  // still holds every row, for all the video rows together.
  if (!leaving.empty()) {
    work.trashing.hand_over(std::move(leaving),
                            videos ? std::make_shared<const VideoClaims>(list.items) : nullptr);
    take_trashed();
  }
  const auto leaves = [&](std::uint64_t id) { return gone.contains(id); };
  std::erase_if(list.items, [&](const model::Item& row) { return leaves(row.id); });
  for (auto& q : list.queues)
    std::erase_if(q.items, leaves);
  for (const std::uint64_t id : order)
    frames.held.erase(id);
  list.selection.forget(gone);
  links.list_dirty = true;
  return order;
}

void App::remove_downloads(const std::vector<std::uint64_t>& ids, bool files_too) {
  const std::vector<std::uint64_t> before = shown_ids();
  take_off(ids, files_too);
  if (!list.selection.selected.empty()) return;
  // Nothing is left selected: the row after the first one gone, else the nearest before it.
  const std::vector<std::uint64_t> after_ids = shown_ids();
  const std::unordered_set<std::uint64_t> after(after_ids.begin(), after_ids.end());
  const auto still = [&](std::uint64_t id) { return after.contains(id); };
  const auto gone = std::ranges::find_if(before, [&](std::uint64_t id) { return !still(id); });
  if (gone == before.end()) return;
  if (const auto next = std::find_if(gone, before.end(), still); next != before.end()) {
    list.selection.set(*next);
    return;
  }
  const auto back = std::find_if(std::make_reverse_iterator(gone), before.rend(), still);
  if (back != before.rend()) list.selection.set(*back);
}

void App::ask_delete(const std::vector<std::uint64_t>& ids, bool files_too) {
  const auto at = positions();
  std::vector<std::uint64_t> kept;
  for (const std::uint64_t id : ids)
    if (const auto found = at.find(id); found != at.end() && !list.items[found->second].live)
      kept.push_back(id);
  if (kept.empty()) return;
  const bool files = list.settings.delete_files_too || files_too;
  if (!list.settings.confirm_delete) {
    remove_downloads(kept, files);
    return;
  }
  const model::Item& first = list.items[at.at(kept.front())];
  windows.confirm_delete = dialogs::ConfirmDelete{
      .ids = kept,
      .name = first.file_name,
      .unfinished = kept.size() == 1 && first.status != model::Status::Complete,
      .delete_files = files,
      .remember_files = !files_too,
  };
}

void App::delete_completed() {
  std::vector<std::uint64_t> complete;
  for (const model::Item& row : list.items)
    if (row.status == model::Status::Complete) complete.push_back(row.id);
  ask_delete(complete, false);
}

}  // namespace skerrydownloadmanager::app
