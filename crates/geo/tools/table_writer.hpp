#pragma once
// Writes the IP-to-country table: the build's converter and the tests make tables with it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace jvr_geo::tools {

// One range: where it starts and its code byte (0: no country, k: the k-th code).
using Entry = std::pair<std::uint64_t, std::uint8_t>;

inline void put_leb128(std::vector<std::uint8_t>& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

// Entries in ascending order of start.
inline void put_part(std::vector<std::uint8_t>& out, const std::vector<Entry>& entries) {
  const auto count = static_cast<std::uint32_t>(entries.size());
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
  std::uint64_t previous = 0;
  for (const auto& [start, code] : entries) {
    put_leb128(out, start - previous);
    out.push_back(code);
    previous = start;
  }
}

// Codes: two letters each, ascending, at most 255.
inline std::vector<std::uint8_t> table_bytes(const std::vector<std::string>& codes,
                                             const std::vector<Entry>& v4,
                                             const std::vector<Entry>& v6) {
  std::vector<std::uint8_t> out{'J', 'V', 'R', 'G',
                                'E', 'O', 1,   static_cast<std::uint8_t>(codes.size())};
  for (const std::string& code : codes)
    out.insert(out.end(), code.begin(), code.end());
  put_part(out, v4);
  put_part(out, v6);
  return out;
}

}  // namespace jvr_geo::tools
