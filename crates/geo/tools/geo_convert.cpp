// Build-time converter: reads legacy GeoIP country databases (IPv4 and, optionally, IPv6) and
// writes our IP-to-country table packed with xz.
//   geo_convert <out.xz> <GeoIP.dat> [GeoIPv6.dat]

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "jvr_geo/numbered.hpp"
#include "table_writer.hpp"

namespace {

using jvr_geo::tools::Entry;

constexpr std::uint32_t COUNTRY_BEGIN = 16776960;

// Codes that name no country: unknown, regions, anonymous proxies, satellite providers.
bool no_country(const std::string& code) {
  return code == "--" || code == "AP" || code == "EU" || code == "A1" || code == "A2" ||
         code == "O1";
}

std::optional<std::vector<std::uint8_t>> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A tree of nodes of two 3-byte records; a record at or above COUNTRY_BEGIN is a leaf holding
// COUNTRY_BEGIN plus the legacy country number.
class Tree {
 public:
  Tree(const std::vector<std::uint8_t>& bytes, unsigned bits) : bytes_(bytes), bits_(bits) {}

  // Ranges of first-64-bit keys (for IPv4, the whole address) with their legacy numbers, in
  // ascending order. Below 64 bits a range takes the number of its lowest address.
  bool walk(std::vector<std::pair<std::uint64_t, std::uint32_t>>& out) const {
    return walk(0, 0, 0, out);
  }

 private:
  std::optional<std::uint32_t> record(std::uint32_t node, int side) const {
    const std::size_t at = static_cast<std::size_t>(node) * 6 + side * 3;
    if (at + 3 > bytes_.size()) return std::nullopt;
    return bytes_[at] | bytes_[at + 1] << 8 | bytes_[at + 2] << 16;
  }

  // The legacy number of the lowest address under the node.
  std::optional<std::uint32_t> lowest(std::uint32_t node, unsigned depth) const {
    for (; depth < bits_; ++depth) {
      const auto r = record(node, 0);
      if (!r) return std::nullopt;
      if (*r >= COUNTRY_BEGIN) return *r - COUNTRY_BEGIN;
      node = *r;
    }
    return std::nullopt;
  }

  bool walk(std::uint32_t node, unsigned depth, std::uint64_t start,
            std::vector<std::pair<std::uint64_t, std::uint32_t>>& out) const {
    const unsigned key_bits = std::min(bits_, 64u);
    for (int side = 0; side < 2; ++side) {
      const auto r = record(node, side);
      if (!r) return false;
      const std::uint64_t side_start =
          side == 0 ? start : start | std::uint64_t{1} << (key_bits - 1 - depth);
      if (*r >= COUNTRY_BEGIN) {
        out.emplace_back(side_start, *r - COUNTRY_BEGIN);
      } else if (depth + 1 >= bits_) {
        return false;
      } else if (depth + 1 == key_bits) {
        const auto number = lowest(*r, depth + 1);
        if (!number) return false;
        out.emplace_back(side_start, *number);
      } else if (!walk(*r, depth + 1, side_start, out)) {
        return false;
      }
    }
    return true;
  }

  const std::vector<std::uint8_t>& bytes_;
  unsigned bits_;
};

std::optional<std::vector<std::uint8_t>> pack_xz(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> out(lzma_stream_buffer_bound(bytes.size()));
  std::size_t used = 0;
  if (lzma_easy_buffer_encode(9, LZMA_CHECK_CRC64, nullptr, bytes.data(), bytes.size(), out.data(),
                              &used, out.size()) != LZMA_OK) {
    return std::nullopt;
  }
  out.resize(used);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: geo_convert <out.xz> <GeoIP.dat> [GeoIPv6.dat]\n";
    return 2;
  }
  std::vector<std::pair<std::uint64_t, std::uint32_t>> ranges[2];
  for (int i = 0; i < argc - 2; ++i) {
    const auto bytes = read_all(argv[2 + i]);
    if (!bytes || !Tree(*bytes, i == 0 ? 32 : 128).walk(ranges[i])) {
      std::cerr << "geo_convert: cannot read the database " << argv[2 + i] << "\n";
      return 1;
    }
  }

  auto code_of = [](std::uint32_t number) -> std::string {
    return std::string(number < jvr_geo::kNumbered.size() ? jvr_geo::kNumbered[number] : "--");
  };
  std::set<std::string> used;
  for (const auto& part : ranges) {
    for (const auto& range : part) {
      if (!no_country(code_of(range.second))) used.insert(code_of(range.second));
    }
  }
  const std::vector<std::string> codes(used.begin(), used.end());
  std::map<std::string, std::uint8_t> byte_of;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    byte_of[codes[k]] = static_cast<std::uint8_t>(k + 1);
  }

  std::vector<Entry> parts[2];
  for (int i = 0; i < 2; ++i) {
    for (const auto& [start, number] : ranges[i]) {
      const std::string code = code_of(number);
      const std::uint8_t byte = no_country(code) ? 0 : byte_of[code];
      // Neighbours of one country make one range.
      if (!parts[i].empty() && parts[i].back().second == byte) continue;
      parts[i].emplace_back(start, byte);
    }
  }

  const auto packed = pack_xz(jvr_geo::tools::table_bytes(codes, parts[0], parts[1]));
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  if (!packed || !out.write(reinterpret_cast<const char*>(packed->data()),
                            static_cast<std::streamsize>(packed->size()))) {
    std::cerr << "geo_convert: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
