// Taking rows off the list, with or without their files.
#include <algorithm>

#include "app/core/app_log.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/place.hpp"
#include "skerrydownloadmanager/app/replace.hpp"
#include "skerrydownloadmanager/dialogs/delete_questions.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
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
  auto* it = item(id);
  if (!it || it->live) return;
  release_link(id);
  // An extraction of the row's archive ends with it.
  work.extracts.forget({id});
  if (it->torrent) {
    // The torrent service deletes a torrent's files itself, when it runs; the kept .torrent
    // goes in any case.
    if (work.torrents && links.runtime) {
      work.torrents->forget(links.runtime->executor(), it->torrent->hash, files_too);
    } else {
      torrent_rename::on_forget_torrent(it->torrent->hash);
    }
    if (const auto kept = torrents::torrent_file(it->torrent->hash)) {
      std::error_code ignored;
      fs::remove(*kept, ignored);
    }
  }
  // Galleries keep their folder.
  if (files_too && !it->torrent && !it->gallery) {
    const model::Item& row = *it;
    // The finished file goes only while it is still this row's own: a file moved away, or one
    // that another row names, stays.
    const bool shared = std::ranges::any_of(list.items, [&](const model::Item& other) {
      return other.id != id && same_place(other.dest, row.dest);
    });
    const bool with_file = row.status == model::Status::Complete && !row.moved_away && !shared;
    // What yt-dlp left beside it goes too; another row's side files are not among them.
    for (const fs::path& file : video_leftovers(list.items, id, false)) {
      std::error_code ignored;
      fs::remove(file, ignored);
    }
    if (!shared) {
      if (auto ec = remove_files_of(row.dest, with_file); ec && with_file) {
        log().warn("delete: {} could not be deleted: {}", row.dest.string(), ec.message());
        windows.notice =
            Notice{"Delete", kiln_i18n::fill(i18n::t("{file} could not be deleted from the disk: "
                                                     "{error}"),
                                             {{"file", row.file_name}, {"error", ec.message()}})};
      }
    }
  }
  std::erase_if(list.items, [&](const model::Item& row) { return row.id == id; });
  for (auto& q : list.queues)
    std::erase(q.items, id);
  frames.held.erase(id);
  list.selection.forget(id);
  links.list_dirty = true;
}

void App::remove_downloads(const std::vector<std::uint64_t>& ids, bool files_too) {
  const std::vector<std::uint64_t> before = shown_ids();
  for (const std::uint64_t id : ids)
    remove_download(id, files_too);
  if (!list.selection.selected.empty()) return;
  // Nothing is left selected: the row after the first one gone, else the nearest before it.
  const std::vector<std::uint64_t> after = shown_ids();
  const auto still = [&](std::uint64_t id) { return std::ranges::find(after, id) != after.end(); };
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
  std::vector<std::uint64_t> kept;
  for (const std::uint64_t id : ids)
    if (const model::Item* row = item(id); row && !row->live) kept.push_back(id);
  if (kept.empty()) return;
  const bool files = list.settings.delete_files_too || files_too;
  if (!list.settings.confirm_delete) {
    remove_downloads(kept, files);
    return;
  }
  const model::Item& first = *item(kept.front());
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
