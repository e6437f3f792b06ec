/*
 * Builds tables in memory with the writer from table_writer.hpp and reads them back through
 * Table::parse, part and find. Entries hold starts only, so a range runs up to the next start and
 * the last one to the end of the key space. The same two entry lists serve the valid look-ups and,
 * edited or cut, the refused tables. Byte positions follow from the layout: eight header bytes,
 * two bytes a code, then the IPv4 part and the IPv6 part.
 */
#include "jvr_geo/table.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "table_writer.hpp"

namespace jvr_geo {
namespace {

using jvr_engine::net::IpAddr;
using tools::Entry;

constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();

// The parsed address is dereferenced unchecked, so ip must be a valid address.
std::optional<std::string> lookup(const Table& table, const char* ip) {
  return table.country(*IpAddr::parse(ip));
}

// AU 1 / CN 2 / DE 3 / US 4.
const std::vector<std::string> CODES{"AU", "CN", "DE", "US"};

std::vector<Entry> v4_entries() {
  return {
      {0, 0},           // 0.0.0.0
      {0x01000000, 1},  // 1.0.0.0 AU
      {0x01000100, 2},  // 1.0.1.0 CN
      {0x0a000000, 0},  // 10.0.0.0 none
      {0x0b000000, 4},  // 11.0.0.0 US
      {0xe0000000, 0},  // 224.0.0.0 none
      {0xff000000, 3},  // 255.0.0.0 DE, to the end
  };
}

// Keys are the first 64 bits of an address, so the /32 of 2001:db8:: ends just below the third
// start. Code byte 5 exceeds the four codes and must read as no country.
std::vector<Entry> v6_entries() {
  return {
      {0, 0},
      {0x20010db800000000, 3},  // 2001:db8::/32 DE
      {0x20010db900000000, 0},
      {0xff00000000000000, 5},  // a code byte past the list
  };
}

TEST(GeoTable, LooksUpRangesOfBothFamilies) {
  auto table = Table::parse(tools::table_bytes(CODES, v4_entries(), v6_entries()));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->codes(), CODES);
  struct Case {
    const char* ip;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {"0.0.0.0", std::nullopt},
      {"0.255.255.255", std::nullopt},
      {"1.0.0.0", "AU"},  // a start belongs to its entry
      {"1.0.0.1", "AU"},
      {"1.0.0.255", "AU"},  // one below the next start
      {"1.0.1.1", "CN"},
      {"9.255.255.255", "CN"},
      {"10.0.0.1", std::nullopt},
      {"11.1.2.3", "US"},
      {"224.0.0.1", std::nullopt},
      {"255.255.255.255", "DE"},  // the last entry covers the rest
      {"::1", std::nullopt},
      {"2001:db8::1", "DE"},
      {"2001:db8:ffff:ffff:ffff:ffff:ffff:ffff", "DE"},
      {"2001:db9::", std::nullopt},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ip);
    EXPECT_EQ(lookup(*table, c.ip), c.code);
  }
}

// Enough entries that look-ups cross the sparse index's records.
TEST(GeoTable, IndexedLookUpsAgreeWithEveryEntry) {
  std::vector<Entry> v4;
  for (std::uint64_t i = 0; i < 2000; ++i) {
    // The remainder makes the gaps uneven, 1001 or 994, and neighbouring codes differ, so an
    // answer one entry off shows.
    v4.emplace_back(i * 1000 + (i % 7), static_cast<std::uint8_t>(i % 5));
  }
  v4.emplace_back(MAX, 2);  // a start at the very end of the key space
  const auto bytes = tools::table_bytes(CODES, v4, {});
  std::size_t offset = 8 + 2 * CODES.size();
  const auto p = part(bytes, offset);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->count, v4.size());
  // One index record stands for 256 entries, so 2001 entries take 8 records, and record 1 holds
  // entry 256 with key 256004.
  EXPECT_EQ(p->index.size(), 8u);
  EXPECT_EQ(p->index[1].entry, 256u);
  EXPECT_EQ(p->index[1].start, v4[256].first);

  for (std::size_t i = 0; i < v4.size(); ++i) {
    SCOPED_TRACE(i);
    const auto [start, code] = v4[i];
    ASSERT_EQ(find(bytes, *p, start), code);
    // Entry 0 starts at key 0, where start - 1 would wrap round to the largest key.
    if (i > 0) {
      ASSERT_EQ(find(bytes, *p, start - 1), v4[i - 1].second);
    }
  }
  EXPECT_EQ(find(bytes, *p, MAX), 2);
}

TEST(GeoTable, SameFirst64BitsSameAnswer) {
  auto table = Table::parse(tools::table_bytes(CODES, {}, v6_entries()));
  ASSERT_TRUE(table);
  EXPECT_EQ(lookup(*table, "1.0.0.1"), std::nullopt) << "an empty part knows nothing";
  EXPECT_EQ(lookup(*table, "2001:db8:1:2::"), lookup(*table, "2001:db8:1:2:ffff::9"));
  EXPECT_EQ(key_of(*IpAddr::parse("2001:db8:1:2:3:4:5:6")), 0x20010db800010002u);
  EXPECT_EQ(key_of(*IpAddr::parse("1.2.3.4")), 0x01020304u);
}

TEST(GeoTable, DamagedTablesAreRefused) {
  const auto good = tools::table_bytes(CODES, v4_entries(), v6_entries());
  // Edits a copy, so good stays whole for the next case.
  auto changed = [&](auto edit) {
    auto bytes = good;
    edit(bytes);
    return bytes;
  };
  using Bytes = std::vector<std::uint8_t>;
  const std::size_t v4_at = 8 + 2 * CODES.size();
  Bytes v4_part;
  tools::put_part(v4_part, v4_entries());
  // Encoding the IPv4 entries alone gives the length of their part: 36 bytes, which puts the IPv6
  // part at 52.
  const std::size_t v6_at = v4_at + v4_part.size();
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // A count of 200 needs at least 400 bytes of entries, two for each, and the whole table is
  // shorter than that.
  const Case cases[] = {
      {"version 2", changed([](Bytes& b) { b[6] = 2; })},
      {"wrong magic", changed([](Bytes& b) { b[0] = 'X'; })},
      {"too short", Bytes(good.begin(), good.begin() + 7)},
      {"codes cut", Bytes(good.begin(), good.begin() + 12)},
      {"no IPv6 part", Bytes(good.begin(), good.begin() + v6_at)},
      {"part cut inside an entry", Bytes(good.begin(), good.begin() + v4_at + 6)},
      {"count above the entries", changed([&](Bytes& b) { b[v4_at] = 200; })},
      {"IPv6 count cut", Bytes(good.begin(), good.begin() + v6_at + 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Table::parse(c.bytes));
  }

  // A delta of eleven bytes, and starts that pass the largest 64-bit key.
  const auto long_delta = [] {
    // One entry: ten delta bytes with the continuation bit, an eleventh without it, then the code.
    // Ten groups of seven bits already hold any 64-bit value.
    Bytes b{1, 0, 0, 0};
    b.insert(b.end(), 10, 0x80);
    b.push_back(0);
    b.push_back(1);
    return b;
  }();
  std::size_t offset = 0;
  EXPECT_FALSE(part(long_delta, offset));
  Bytes overflow;
  tools::put_part(overflow, {{MAX, 1}});
  overflow[0] = 2;  // a second entry of delta 1 after the largest start
  overflow.push_back(1);
  overflow.push_back(1);
  offset = 0;
  EXPECT_FALSE(part(overflow, offset));
  // part moves offset past what it read, here 15 bytes (four of count, ten of delta, one of code),
  // so it starts from 0 again.
  offset = 0;
  Bytes at_max;
  tools::put_part(at_max, {{MAX, 1}});
  EXPECT_TRUE(part(at_max, offset)) << "a start at the largest key still fits";
  EXPECT_EQ(offset, at_max.size());
}

}  // namespace
}  // namespace jvr_geo
