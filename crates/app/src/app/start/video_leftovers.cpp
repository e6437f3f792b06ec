// The files a video row's helper job leaves beside its target.
#include <algorithm>

#include "jvr_tools/video_files.hpp"
#include "skerrydownloadmanager/app/replace.hpp"

namespace skerrydownloadmanager::app {

namespace fs = std::filesystem;

namespace {

// The NUL between the parts keeps them apart, since no path contains one: folder "ab" with prefix
// "c." cannot give the same key as folder "a" with "bc.".
std::string claim_key(const fs::path& folder, std::string_view prefix) {
  std::string key = folder.string();
  key += '\0';
  key += prefix;
  return key;
}

}  // namespace

// Only the first row's id and a flag for further rows are kept, which is enough to answer
// other_than. A row that adds the same key twice does not set the flag; this happens for a target
// without an extension, where name and stem are equal.
void VideoClaims::add(std::unordered_map<std::string, Claimants>& to, std::string key,
                      std::uint64_t id) {
  auto [at, fresh] = to.try_emplace(std::move(key), Claimants{id, false});
  if (!fresh && at->second.first != id) at->second.more = true;
}

// When the flag is set, at least two different rows hold the key, so one of them is not id.
// Otherwise the sole holder has to differ from id.
bool VideoClaims::other_than(const std::unordered_map<std::string, Claimants>& in,
                             const std::string& key, std::uint64_t id) {
  const auto at = in.find(key);
  return at != in.end() && (at->second.more || at->second.first != id);
}

// Each row claims its exact target and two beginnings of names in its folder: for clip.mp4 these
// are "clip.mp4." and "clip.".
VideoClaims::VideoClaims(std::span<const model::Item> rows) {
  prefixes_.reserve(rows.size() * 2);
  targets_.reserve(rows.size());
  for (const model::Item& row : rows) {
    const fs::path folder = row.dest.parent_path();
    add(prefixes_, claim_key(folder, row.dest.filename().string() + "."), row.id);
    add(prefixes_, claim_key(folder, row.dest.stem().string() + "."), row.id);
    add(targets_, row.dest.string(), row.id);
  }
}

bool VideoClaims::claimed(const fs::path& file, std::uint64_t id) const {
  if (other_than(targets_, file.string(), id)) return true;
  // Every claim ends in a dot: only the name's beginnings up to one of its dots can match.
  const fs::path folder = file.parent_path();
  const std::string name = file.filename().string();
  // For clip.en.vtt this looks up "clip." and then "clip.en.", so the cost follows the dots in the
  // name, not the number of rows.
  for (std::size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1))
    if (other_than(prefixes_, claim_key(folder, std::string_view(name).substr(0, dot + 1)), id))
      return true;
  return false;
}

std::vector<fs::path> video_leftovers(const VideoClaims& claims, std::uint64_t id,
                                      const fs::path& dest, std::span<const fs::path> parts,
                                      bool replacing) {
  const fs::path folder = dest.parent_path();
  const std::string stem = dest.stem().string();
  // Without a folder or a stem there is nothing to tell the row's files by, so none are reported.
  if (folder.empty() || stem.empty()) return {};
  const std::string own_prefix = stem + ".";

  std::vector<fs::path> candidates = jvr_tools::video::own_files(folder, stem, replacing);
  candidates.insert(candidates.end(), parts.begin(), parts.end());

  std::vector<fs::path> out;
  for (const fs::path& file : candidates) {
    const std::string name = file.filename().string();
    std::error_code ec;
    // Files found in the folder and the listed parts pass the same test: directly in the target's
    // folder, named with the stem and a dot, a regular file now, and not yet taken. A part that is
    // already gone or was also found in the folder therefore drops out here.
    if (file.parent_path() != folder || !name.starts_with(own_prefix) ||
        !fs::is_regular_file(file, ec) || std::ranges::find(out, file) != out.end())
      continue;
    // A name another row of the folder begins with its file's name or stem and a dot is that
    // row's side file.
    if (claims.claimed(file, id)) continue;
    out.push_back(file);
  }
  return out;
}

// Builds the claims from all rows for this one question; the overload above takes claims already
// built, so they can serve several rows. An unknown id or a row without video gives an empty list.
std::vector<fs::path> video_leftovers(std::span<const model::Item> rows, std::uint64_t id,
                                      bool replacing) {
  const auto row = std::ranges::find(rows, id, &model::Item::id);
  if (row == rows.end() || !row->video) return {};
  return video_leftovers(VideoClaims(rows), id, row->dest, row->video->parts, replacing);
}

}  // namespace skerrydownloadmanager::app
