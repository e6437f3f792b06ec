#pragma once
// What the download list keeps of a torrent download.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skerrydownloadmanager::torrents {

struct TorrentSpec {
  std::string hash;                                 // the info hash as text
  std::optional<std::vector<std::uint64_t>> files;  // the chosen files' indexes; none: all
  std::filesystem::path folder;
  std::uint64_t uploaded = 0;
  std::uint64_t seeded_secs = 0;
  std::optional<std::uint64_t> upload_limit;  // bytes per second
  bool in_order = false;
  bool ends_first = true;
  // Kept in memory only: the torrent tick's latest figures, zero without numbers.
  std::uint64_t peers = 0;
  double upload_rate = 0;  // bytes per second

  bool operator==(const TorrentSpec&) const = default;
};

// Whether the hash may name the torrent's files in the data folder: 40 lower-case hexadecimal
// digits. Any other text names none, so removing its item deletes nothing outside them.
inline bool names_files(std::string_view hash) {
  if (hash.size() != 40) return false;
  for (const char c : hash) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The piece order the session takes: 2 normal, else 1 with the ends first or 0 without.
inline std::uint8_t order_of(const TorrentSpec& spec) {
  if (!spec.in_order) return 2;
  return spec.ends_first ? 1 : 0;
}

}  // namespace skerrydownloadmanager::torrents
