/*
 * Decodes the packed country table and looks addresses up in it. Table::parse checks the header,
 * copies the codes and has part() walk the IPv4 and then the IPv6 entries, keeping the bytes
 * packed beside a sparse index of starts. A look-up turns the address into a key, and find() jumps
 * to the nearest index record and decodes forward from there to a code number.
 */
#include "jvr_geo/table.hpp"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

namespace jvr_geo {
namespace {

constexpr std::string_view MAGIC = "JVRGEO";
constexpr std::uint8_t VERSION = 1;
constexpr std::uint32_t INDEX_EVERY = 256;
constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();

// An unsigned LEB128 number of at most 10 bytes that fits 64 bits; moves the offset past it.
std::optional<std::uint64_t> leb128(std::span<const std::uint8_t> bytes, std::size_t& offset) {
  std::uint64_t value = 0;
  for (int i = 0; i < 10; ++i) {
    if (offset >= bytes.size()) return std::nullopt;
    const std::uint8_t byte = bytes[offset++];
    const std::uint64_t group = byte & 0x7f;
    const int shift = 7 * i;
    // The tenth byte holds the 64th bit only.
    if (shift == 63 && group > 1) return std::nullopt;
    // Low groups come first: AC 02 gives 44 + (2 << 7) = 300.
    value |= group << shift;
    if ((byte & 0x80) == 0) return value;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> u32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Subtracting after the first test keeps offset + 4 from wrapping.
  if (offset > bytes.size() || bytes.size() - offset < 4) return std::nullopt;
  return static_cast<std::uint32_t>(bytes[offset]) |
         static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

}  // namespace

std::optional<Part> part(std::span<const std::uint8_t> bytes, std::size_t& offset) {
  const auto count = u32(bytes, offset);
  if (!count) return std::nullopt;
  std::size_t at = offset + 4;
  Part out;
  out.count = *count;
  std::uint64_t start = 0;
  for (std::uint32_t entry = 0; entry < *count; ++entry) {
    const std::size_t delta_at = at;
    const auto delta = leb128(bytes, at);
    // Refusing a sum beyond 64 bits keeps the starts from falling, which the binary search in
    // find() relies on.
    if (!delta || *delta > MAX - start) return std::nullopt;
    start += *delta;
    ++at;  // the code byte
    if (entry % INDEX_EVERY == 0) out.index.push_back(IndexRecord{start, delta_at, entry});
  }
  offset = at;
  return out;
}

std::uint8_t find(std::span<const std::uint8_t> bytes, const Part& part, std::uint64_t key) {
  if (part.count == 0 || part.index.empty()) return 0;
  // The wanted record is the last one starting at or before key; a key below the first start has
  // no entry.
  auto after = std::upper_bound(part.index.begin(), part.index.end(), key,
                                [](std::uint64_t k, const IndexRecord& r) { return k < r.start; });
  if (after == part.index.begin()) return 0;
  const IndexRecord& record = *std::prev(after);
  std::uint64_t start = record.start;
  std::uint32_t entry = record.entry;
  std::size_t at = record.offset;
  if (!leb128(bytes, at)) return 0;
  std::size_t code_at = at++;
  // An entry reaches up to the next start: with starts 10, 20 and 30, key 25 stops at 30 and keeps
  // the code of 20. The next index record starts beyond key, so the walk ends there at the latest.
  while (entry + 1 < part.count) {
    std::size_t next = at;
    const auto delta = leb128(bytes, next);
    if (!delta) break;
    const std::uint64_t next_start = *delta > MAX - start ? MAX : start + *delta;
    if (next_start > key) break;
    start = next_start;
    ++entry;
    code_at = next;
    at = next + 1;
  }
  return code_at < bytes.size() ? bytes[code_at] : 0;
}

std::uint64_t key_of(const jvr_engine::net::IpAddr& ip) {
  std::uint64_t key = 0;
  if (const auto* v4 = ip.v4()) {
    // The first octet ends up highest, so keys sort as addresses do.
    for (std::uint8_t b : v4->octets)
      key = key << 8 | b;
  } else {
    for (std::size_t i = 0; i < 8; ++i)
      key = key << 8 | ip.v6()->octets[i];
  }
  return key;
}

std::optional<Table> Table::parse(std::vector<std::uint8_t> bytes) {
  if (bytes.size() < 8) return std::nullopt;
  if (!std::equal(MAGIC.begin(), MAGIC.end(), bytes.begin()) || bytes[6] != VERSION) {
    return std::nullopt;
  }
  const std::size_t n = bytes[7];
  if (bytes.size() < 8 + 2 * n) return std::nullopt;
  Table table;
  for (std::size_t i = 0; i < n; ++i) {
    table.codes_.emplace_back(reinterpret_cast<const char*>(&bytes[8 + 2 * i]), 2);
  }
  std::size_t offset = 8 + 2 * n;
  auto v4 = part(bytes, offset);
  if (!v4) return std::nullopt;
  auto v6 = part(bytes, offset);
  if (!v6) return std::nullopt;
  table.v4_ = std::move(*v4);
  table.v6_ = std::move(*v6);
  // Moved last, since part() reads these bytes; the index holds offsets, not pointers, so it stays
  // valid.
  table.bytes_ = std::move(bytes);
  return table;
}

std::optional<std::string> Table::country(const jvr_engine::net::IpAddr& ip) const {
  const std::uint8_t code = find(bytes_, ip.is_v4() ? v4_ : v6_, key_of(ip));
  // Codes count from 1; 0 stands for no country.
  if (code == 0 || code > codes_.size()) return std::nullopt;
  return codes_[code - 1];
}

}  // namespace jvr_geo
