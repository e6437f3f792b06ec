// Clearing the way for a new download of an address the list already holds.
#include "skerrydownloadmanager/app/replace.hpp"

#include <algorithm>
#include <utility>

#include "app/core/app_log.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "kiln_i18n/case.hpp"
#include "skerrydownloadmanager/app/app.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;

// Paths as text under the full Unicode lower-casing, so "Ä.bin" and "ä.bin" are one file.
std::string folded(const fs::path& path) {
  return kiln_i18n::unicode_lower(path.string());
}

std::vector<fs::path> files_of(const fs::path& target) {
  return {jvr_engine::state::state_path(target), jvr_engine::naming::part_path(target)};
}

// A file that another row than `id` names as its target, resume state or part file.
bool named_elsewhere(std::span<const model::Item> rows, std::uint64_t id, const fs::path& file) {
  const std::string wanted = folded(file);
  return std::ranges::any_of(rows, [&](const model::Item& other) {
    if (other.id == id) return false;
    if (folded(other.dest) == wanted) return true;
    return std::ranges::any_of(files_of(other.dest),
                               [&](const fs::path& own) { return folded(own) == wanted; });
  });
}

// The run's last line named the file it wrote; the download is saved under the name it took
// over, and its history names that one.
void name_saved_file(model::Item& row, const fs::path& wrote, const fs::path& saved) {
  if (row.log.empty() || row.log.back().text != "Complete: " + wrote.string()) return;
  const std::int64_t at = row.log.back().at;
  row.log.pop_back();
  row.log.push_back(at, "Complete: " + saved.string());
}

}  // namespace

std::vector<fs::path> replaced_files(std::span<const model::Item> rows, std::uint64_t id,
                                     bool overwrite) {
  const auto row = std::ranges::find(rows, id, &model::Item::id);
  if (row == rows.end()) return {};
  std::vector<fs::path> paths;
  if (row->status == model::Status::Complete && !overwrite) paths.push_back(row->dest);
  for (auto& file : files_of(row->dest))
    paths.push_back(std::move(file));
  if (overwrite)
    for (auto& file : video_leftovers(rows, id, true))
      if (std::ranges::find(paths, file) == paths.end()) paths.push_back(std::move(file));
  std::erase_if(paths, [&](const fs::path& file) { return named_elsewhere(rows, id, file); });
  return paths;
}

void App::replace(std::uint64_t id, bool overwrite) {
  auto* row = item(id);
  if (!row || row->live) return;
  if (overwrite) {
    // The old row, its part and its finished file stay until the new download has all of its
    // bytes: a new download cancelled or failed loses nothing.
    Replacing next{id, std::nullopt};
    std::error_code ec;
    if (row->status == model::Status::Complete && !row->moved_away &&
        fs::is_regular_file(row->dest, ec) && !named_elsewhere(list.items, id, row->dest))
      next.file = row->dest;
    overwrite_next_ = std::move(next);
    return;
  }
  for (const auto& file : replaced_files(list.items, id, false)) {
    std::error_code ignored;
    fs::remove(file, ignored);
  }
  remove_downloads({id}, false);
}

void App::take_overwrite(std::uint64_t id) {
  if (auto next = std::exchange(overwrite_next_, std::nullopt)) overwrites[id] = std::move(*next);
}

void App::finish_overwrites(const std::vector<std::uint64_t>& completed) {
  std::erase_if(overwrites,
                [&](const auto& entry) { return !std::as_const(*this).item(entry.first); });
  for (const std::uint64_t id : completed) {
    const auto entry = overwrites.find(id);
    if (entry == overwrites.end()) continue;
    const Replacing replacing = entry->second;
    overwrites.erase(entry);
    // The old row goes now, with the part and state files no other row names; a row fetched
    // again is its own old row and stays.
    if (const model::Item* old = item(replacing.id); old && replacing.id != id && !old->live) {
      for (const auto& file : replaced_files(list.items, replacing.id, true)) {
        std::error_code ignored;
        fs::remove(file, ignored);
      }
      remove_downloads({replacing.id}, false);
    }
    auto* row = item(id);
    if (!row || !replacing.file) continue;
    const fs::path target = *replacing.file;
    if (row->dest == target || named_elsewhere(list.items, id, target)) continue;
    std::error_code ec;
    fs::rename(row->dest, target, ec);
    if (ec) {
      log().warn("replace: {} could not take the place of {}: {}", row->dest.string(),
                 target.string(), ec.message());
      row->note("The earlier file " + target.string() + " could not be replaced: " + ec.message());
      continue;
    }
    name_saved_file(*row, row->dest, target);
    row->dest = target;
    row->file_name = target.filename().string();
    row->note("Replaced the earlier file");
    mark_changed(*row);
    links.list_dirty = true;
  }
}

}  // namespace skerrydownloadmanager::app
