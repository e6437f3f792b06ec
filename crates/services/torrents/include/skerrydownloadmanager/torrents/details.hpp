#pragma once
// What a torrent download's details panel shows, copied from the session's latest numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_torrent/meta.hpp"
#include "jvr_torrent/stats.hpp"

namespace jvr_torrent {
class Torrents;
}

namespace skerrydownloadmanager::torrents {

struct DetailsFile {
  // In the torrent's full list, padding files counted.
  std::size_t index = 0;
  jvr_torrent::FileEntry entry;
  bool chosen = true;
  std::uint64_t done = 0;
};

struct Details {
  jvr_torrent::Stats numbers;
  // Every file but the padding ones.
  std::vector<DetailsFile> files;
  std::vector<jvr_torrent::Peer> peers;
  std::vector<std::string> trackers;
  // 1 for each piece the torrent has.
  std::vector<std::uint8_t> pieces;
  std::uint32_t piece_length = 0;
};

// None while the session has no numbers for the id; asks for its swarm as long as it is shown.
std::optional<Details> details_of(const jvr_torrent::Torrents& torrents, std::string_view id);

}  // namespace skerrydownloadmanager::torrents
