/*
 * Remembers, by info hash, the new relative path of a single-file torrent's file, in memory and in
 * a JSON file of the given folder. Look-ups try memory first, and `get_renamed_file` then falls
 * back to the file. Changes go to memory under `lock_`, then to the file by reading it, changing
 * one entry and writing it back. The lock covers the map alone and is not held during file work.
 */
#include "jvr_torrent/renames.hpp"

#include <algorithm>
#include <system_error>

#include "files/whole_file.hpp"
#include "jvr_torrent/names.hpp"
#include "kiln_json/json_read.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "metainfo/parsed.hpp"

namespace jvr_torrent::rename_plugin {

namespace {

constexpr const char* kRenamesFile = "renames.json";
constexpr const char* kRenamesTemp = "renames.json.tmp";

// Lets one torrent have one key however its hash was typed: " ABCD " and "abcd" both give "abcd".
std::string rename_key(std::string_view hash) {
  return kiln_text::ascii_lower(kiln_text::trim_unicode(hash));
}

// A broken byte in a path the user typed becomes U+FFFD rather than a throw.
std::string json_string(std::string_view text) {
  return kiln_json::Value(text).dump(-1, ' ', false, kiln_json::Value::error_handler_t::replace);
}

// The path as the map keeps it: trimmed, its parts separated by "/" as on this system.
std::string stored_path(std::string_view path) {
  std::string out(kiln_text::trim_unicode(path));
  std::ranges::replace(out, '\\', '/');
  return out;
}

}  // namespace

// A file that is missing, unreadable or no JSON object gives an empty map, and so does a single
// value that is no string. An entry with a blank name or a refused path is left out alone, and the
// others stay.
DiskMap load_disk_map(const std::filesystem::path& folder) {
  const auto text = files::whole_file(folder / kRenamesFile, kiln_os::bound::kRecord);
  if (!text) return {};
  // Member names may repeat in this file: the later value wins, so no strict reader here.
  const auto doc = kiln_json::Value::parse(*text, nullptr, false);
  // `parse` was told not to throw, so broken text shows up here as a discarded value.
  if (doc.is_discarded() || !doc.is_object()) return {};
  DiskMap map;
  for (const auto& [name, value] : doc.items()) {
    if (!value.is_string()) return {};
    map[name] = value.get<std::string>();
  }
  std::erase_if(map, [](const auto& entry) {
    return kiln_text::trim_unicode(entry.first).empty() ||
           !check_relative_path(kiln_text::trim_unicode(entry.second));
  });
  return map;
}

void save_disk_map(const std::filesystem::path& folder, const DiskMap& map) {
  std::error_code error;
  // An empty map is kept as no file at all, which `load_disk_map` reads back as empty.
  if (map.empty()) {
    std::filesystem::remove(folder / kRenamesFile, error);
    return;
  }
  std::filesystem::create_directories(folder, error);
  std::string text = "{";
  bool first = true;
  for (const auto& [hash, path] : map) {
    if (!first) text += ',';
    first = false;
    text += "\n  " + json_string(hash) + ": " + json_string(path);
  }
  text += "\n}";
  // The text goes to the temporary file first, so a failed write leaves the former renames.json as
  // it was.
  if (!files::write_whole(folder / kRenamesTemp, text)) return;
  std::filesystem::rename(folder / kRenamesTemp, folder / kRenamesFile, error);
}

// The path as the torrent names it, when exactly one file is not padding. A second such file ends
// the search with none, and a torrent of padding alone gives none too.
std::optional<std::string> original_single_file_path(std::span<const std::uint8_t> bytes) {
  const auto parsed = parse_torrent(bytes);
  if (!parsed) return std::nullopt;
  std::optional<std::string> found;
  for (auto& file : entries_of(**parsed)) {
    if (file.padding) continue;
    if (found) return std::nullopt;
    found = std::move(file.path);
  }
  return found;
}

void RenameMap::load_into_memory(const std::filesystem::path& folder) {
  // Read before the lock is taken, so other threads do not wait on the disk. The entries are
  // merged in: a hash found in the file replaces the one in memory, and the others stay.
  const auto disk = load_disk_map(folder);
  const std::lock_guard hold(lock_);
  for (const auto& [hash, path] : disk) {
    map_[rename_key(hash)] = stored_path(path);
  }
}

std::optional<std::filesystem::path> RenameMap::get_renamed_file(
    const std::filesystem::path& folder, std::string_view hash) {
  const std::string key = rename_key(hash);
  {
    const std::lock_guard hold(lock_);
    if (const auto it = map_.find(key); it != map_.end()) return std::filesystem::path(it->second);
  }
  const auto disk = load_disk_map(folder);
  const auto it = disk.find(key);
  if (it == disk.end()) return std::nullopt;
  std::string value = stored_path(it->second);
  const std::lock_guard hold(lock_);
  // Kept in memory from now on, where `apply_from_memory`, which does not read the disk, can find
  // it.
  map_[key] = value;
  return std::filesystem::path(value);
}

// Acts only with exactly one file that is not padding: in a list of a video and a pad file, the
// video's path is replaced. Several real files leave the list as it is.
void RenameMap::apply_from_memory(std::string_view hash, std::vector<FileEntry>& files) const {
  const auto real = std::ranges::count_if(files, [](const FileEntry& f) { return !f.padding; });
  if (real != 1) return;
  const std::lock_guard hold(lock_);
  const auto it = map_.find(rename_key(hash));
  if (it == map_.end()) return;
  std::ranges::find_if(files, [](const FileEntry& f) { return !f.padding; })->path = it->second;
}

void RenameMap::remember(const std::filesystem::path& folder, std::string_view hash,
                         std::string_view path) {
  const std::string key = rename_key(hash);
  // A blank hash or a refused path is dropped silently, before memory or disk changes.
  if (key.empty() || !check_relative_path(kiln_text::trim_unicode(path))) return;
  const std::string value = stored_path(path);
  {
    const std::lock_guard hold(lock_);
    map_[key] = value;
  }
  // The file is read again so that entries of other torrents survive the rewrite. Should the write
  // fail, the rename still holds in memory.
  auto disk = load_disk_map(folder);
  disk[key] = value;
  save_disk_map(folder, disk);
}

void RenameMap::remove_renamed_file(const std::filesystem::path& folder, std::string_view hash) {
  const std::string key = rename_key(hash);
  {
    const std::lock_guard hold(lock_);
    map_.erase(key);
  }
  auto disk = load_disk_map(folder);
  // Rewrites the file only if the hash was in it; when its last entry goes, `save_disk_map`
  // deletes the file.
  if (disk.erase(key) > 0) save_disk_map(folder, disk);
}

}  // namespace jvr_torrent::rename_plugin
