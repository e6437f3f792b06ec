#pragma once
// Making a .torrent of a file or folder on this computer.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "jvr_torrent/torrent_error.hpp"

namespace jvr_torrent {

inline constexpr std::uint32_t kCreatedPieceLength = 2 * 1024 * 1024;

struct Created {
  std::vector<std::uint8_t> bytes;
  // 40 lower-case hexadecimal digits.
  std::string hash;
};

// A version 1 torrent of the file, or of the folder with everything below it, in 2 MiB
// pieces, without trackers, named after the path's last component. Reads every byte: blocks
// for as long as that takes. Engine with the reason when the path cannot be read.
std::expected<Created, TorrentError> create_torrent(const std::filesystem::path& path);

}  // namespace jvr_torrent
