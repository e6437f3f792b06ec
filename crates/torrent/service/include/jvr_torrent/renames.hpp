#pragma once
// The new names of single-file torrents: a torrent cannot change (its hash covers the name),
// so the program remembers the new path outside it, keyed by the info hash, and mirrors the
// map in "renames.json" of the session folder.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_torrent/meta.hpp"

namespace jvr_torrent::rename_plugin {

// Info hash to the new relative path, as the file holds them.
using DiskMap = std::map<std::string, std::string, std::less<>>;

// The valid entries of "renames.json"; empty when it is missing or does not read.
DiskMap load_disk_map(const std::filesystem::path& folder);
// Writes "renames.json", or removes it for an empty map; failures leave the older file.
void save_disk_map(const std::filesystem::path& folder, const DiskMap& map);
// The torrent's own path of its only non-padding file; none for any other torrent.
std::optional<std::string> original_single_file_path(std::span<const std::uint8_t> bytes);

// The map one torrent session shares between its threads. Its lock is held for one look-up,
// insert or removal; the file is read and written with it released.
class RenameMap {
 public:
  // Adds the file's entries, keys trimmed and lower-cased.
  void load_into_memory(const std::filesystem::path& folder);
  // The remembered path, from memory or else from the file (which then fills memory).
  std::optional<std::filesystem::path> get_renamed_file(const std::filesystem::path& folder,
                                                        std::string_view hash);
  // Puts the remembered path in place of the only non-padding file's path.
  void apply_from_memory(std::string_view hash, std::vector<FileEntry>& files) const;
  // Remembers a rename in memory and in the file, with "/" between its parts.
  void remember(const std::filesystem::path& folder, std::string_view hash, std::string_view path);
  // Forgets the rename in memory and in the file.
  void remove_renamed_file(const std::filesystem::path& folder, std::string_view hash);

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::string, std::less<>> map_;
};

}  // namespace jvr_torrent::rename_plugin
