// Delete with files: each finished file that the removal would delete goes to a trash first,
// so that the user hears which of them no trash took and are gone for good.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "app/core/app_log.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/place.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/trash/trash.hpp"

namespace skerrydownloadmanager::app {

std::vector<std::string> App::trash_first(const std::vector<std::uint64_t>& ids) {
  // A file that another row names, or one moved away, is not the row's to delete.
  std::unordered_map<std::string, std::size_t> named;
  for (const model::Item& row : list.items)
    ++named[place_key(row.dest)];
  const std::unordered_set<std::uint64_t> asked(ids.begin(), ids.end());
  std::vector<std::string> kept_out;
  for (const model::Item& row : list.items) {
    if (!asked.contains(row.id) || row.live || row.torrent || row.gallery) continue;
    if (row.status != model::Status::Complete || row.moved_away) continue;
    if (named[place_key(row.dest)] > 1) continue;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(row.dest, ec))) continue;
    if (auto trashed = trash::to_a_trash(row.dest); !trashed) {
      log().warn("delete: no trash takes {}: {}", row.dest.string(), trashed.error().message());
      kept_out.push_back(row.file_name);
    }
  }
  return kept_out;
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
