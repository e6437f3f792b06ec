#pragma once
// A torrent's id: the 40 lower-case hexadecimal digits of its info hash, or the engine's
// session index (its position in the session's list of hashes).

#include <array>
#include <cstdint>
#include <expected>
#include <string_view>
#include <variant>

#include "jvr_torrent/torrent_error.hpp"

namespace jvr_torrent {

// The 20 bytes of a v1 info hash, or of a v2 hash cut to that length.
struct InfoHash {
  std::array<std::uint8_t, 20> bytes{};
  bool operator==(const InfoHash&) const = default;
};

struct SessionIndex {
  std::uint64_t index = 0;
  bool operator==(const SessionIndex&) const = default;
};

// What an id names in the session.
using TorrentRef = std::variant<InfoHash, SessionIndex>;

// A text of 40 characters is a hash, any other a decimal index; anything else is Unknown.
std::expected<TorrentRef, TorrentError> id(std::string_view text);

}  // namespace jvr_torrent
