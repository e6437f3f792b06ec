// Taking rows off the list, with or without their files.
#include <algorithm>

#include "app_log.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/place.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "trash.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::error_code remove_files_of(const fs::path& dest, bool with_file) {
  std::error_code ec;
  fs::remove(jvr_engine::state::state_path(dest), ec);
  fs::remove(jvr_engine::naming::part_path(dest), ec);
  if (with_file) ec = discard_file(dest);
  return ec;
}

void App::remove_download(std::uint64_t id, bool files_too) {
  auto* it = item(id);
  if (!it || it->live) return;
  // An extraction of the row's archive ends with it.
  work.extracts.forget({id});
  // Torrent rows keep their files until the torrent service forgets them; galleries keep their
  // folder.
  if (files_too && !it->torrent && !it->gallery) {
    const model::Item& row = *it;
    // The finished file goes only while it is still this row's own: a file moved away, or one
    // that another row names, stays.
    const bool shared = std::ranges::any_of(list.items, [&](const model::Item& other) {
      return other.id != id && same_place(other.dest, row.dest);
    });
    const bool with_file = row.status == model::Status::Complete && !row.moved_away && !shared;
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
  links.list_dirty = true;
}

void App::remove_downloads(const std::vector<std::uint64_t>& ids, bool files_too) {
  for (const std::uint64_t id : ids)
    remove_download(id, files_too);
}

}  // namespace skerrydownloadmanager::app
