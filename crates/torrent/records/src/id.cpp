/*
 * Turns an id's text into a hash or a session index, choosing by length alone, so 40 decimal
 * digits are read as a hash.
 */
#include "jvr_torrent/id.hpp"

#include <limits>

#include "kiln_text/hex.hpp"

namespace jvr_torrent {

std::expected<TorrentRef, TorrentError> id(std::string_view text) {
  if (text.size() == 40) {
    InfoHash hash;
    for (std::size_t i = 0; i < hash.bytes.size(); ++i) {
      const int high = kiln_text::hex_value(text[2 * i]);
      const int low = kiln_text::hex_value(text[2 * i + 1]);
      if (high < 0 || low < 0) return std::unexpected(TorrentError::Unknown{});
      hash.bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return hash;
  }
  std::string_view digits = text;
  // One plus sign is dropped: "+7" gives 7, while "+" and "++7" are Unknown.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::unexpected(TorrentError::Unknown{});
  constexpr auto most = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::unexpected(TorrentError::Unknown{});
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned arithmetic would wrap silently: after
    // 1844674407370955161 a 5 still fits and a 6 is refused.
    if (value > (most - digit) / 10) return std::unexpected(TorrentError::Unknown{});
    value = value * 10 + digit;
  }
  return SessionIndex{value};
}

}  // namespace jvr_torrent
