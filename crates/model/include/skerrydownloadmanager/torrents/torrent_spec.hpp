#pragma once
// What the download list keeps of a torrent download.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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
  bool ends_first = false;

  bool operator==(const TorrentSpec&) const = default;
};

}  // namespace skerrydownloadmanager::torrents
