#pragma once
// A peer blocklist as published for file-sharing programs (eMule DAT or P2P lines, maybe
// gzip-compressed), turned into the one plain form the session reads.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "jvr_torrent/trackers.hpp"

namespace jvr_torrent::blocklist {

struct Converted {
  // "jvr:<first>-<last>\n" a range.
  std::string text;
  std::uint64_t ranges = 0;
  std::uint64_t skipped = 0;
};

// Decompressed lists are cut at this size.
inline constexpr std::size_t kMaxInflated = 256u * 1024 * 1024;

// None when the bytes hold no usable range.
std::optional<Converted> convert(std::span<const std::uint8_t> bytes);
// One trimmed line; none for a line that blocks nothing or does not read.
std::optional<std::pair<trackers::Ip, trackers::Ip>> range(std::string_view line);
// A dotted IPv4 address (each part 0 to 255, leading zeros and one "+" allowed) or a whole
// standard IPv6 address.
std::optional<trackers::Ip> ip(std::string_view text);
// The standard text form: dotted decimal, or compressed IPv6.
std::string ip_text(const trackers::Ip& ip);

}  // namespace jvr_torrent::blocklist
