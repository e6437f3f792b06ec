// The files a video row's helper job leaves beside its target.
#include <algorithm>

#include "jvr_tools/video_files.hpp"
#include "skerrydownloadmanager/app/replace.hpp"

namespace skerrydownloadmanager::app {

namespace fs = std::filesystem;

std::vector<fs::path> video_leftovers(std::span<const model::Item> rows, std::uint64_t id,
                                      bool replacing) {
  const auto row = std::ranges::find(rows, id, &model::Item::id);
  if (row == rows.end() || !row->video) return {};
  const fs::path folder = row->dest.parent_path();
  const std::string stem = row->dest.stem().string();
  if (folder.empty() || stem.empty()) return {};
  const std::string own_prefix = stem + ".";

  // A name another row of the folder begins with its file's name or stem and a dot is that
  // row's side file.
  std::vector<std::string> claimed;
  for (const model::Item& other : rows) {
    if (other.id == id || other.dest.parent_path() != folder) continue;
    claimed.push_back(other.dest.filename().string() + ".");
    claimed.push_back(other.dest.stem().string() + ".");
  }
  std::vector<fs::path> candidates = jvr_tools::video::own_files(folder, stem, replacing);
  candidates.insert(candidates.end(), row->video->parts.begin(), row->video->parts.end());

  std::vector<fs::path> out;
  for (const fs::path& file : candidates) {
    const std::string name = file.filename().string();
    std::error_code ec;
    if (file.parent_path() != folder || !name.starts_with(own_prefix) ||
        !fs::is_regular_file(file, ec) || std::ranges::find(out, file) != out.end())
      continue;
    if (std::ranges::any_of(claimed, [&](const std::string& p) { return name.starts_with(p); }))
      continue;
    if (std::ranges::any_of(
            rows, [&](const model::Item& other) { return other.id != id && other.dest == file; }))
      continue;
    out.push_back(file);
  }
  return out;
}

}  // namespace skerrydownloadmanager::app
