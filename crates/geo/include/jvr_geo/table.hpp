#pragma once
// The IP-to-country table: country codes, then one part for IPv4 and one for IPv6. A part lists
// ranges by their start (a delta from the previous start, LEB128) and a code byte; every 256th
// entry is indexed so a look-up decodes at most 256 deltas.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jvr_engine/net/ip.hpp"

namespace jvr_geo {

struct IndexRecord {
  std::uint64_t start = 0;
  std::size_t offset = 0;  // of the entry's delta
  std::uint32_t entry = 0;

  bool operator==(const IndexRecord&) const = default;
};

struct Part {
  std::vector<IndexRecord> index;  // entries 0, 256, 512, ...
  std::uint32_t count = 0;
};

// Reads the part at offset and moves the offset past it; none when the bytes are malformed.
std::optional<Part> part(std::span<const std::uint8_t> bytes, std::size_t& offset);

// The code byte of the entry covering key; 0 when none does.
std::uint8_t find(std::span<const std::uint8_t> bytes, const Part& part, std::uint64_t key);

// The key a part is searched with: an IPv4 address as a 32-bit number, an IPv6 address by its
// first 64 bits.
std::uint64_t key_of(const jvr_engine::net::IpAddr& ip);

class Table {
 public:
  // None unless the bytes are a whole table of this version.
  static std::optional<Table> parse(std::vector<std::uint8_t> bytes);

  // The two-letter code of the country the address is registered in.
  std::optional<std::string> country(const jvr_engine::net::IpAddr& ip) const;

  const std::vector<std::string>& codes() const { return codes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::string> codes_;
  Part v4_;
  Part v6_;
};

}  // namespace jvr_geo
