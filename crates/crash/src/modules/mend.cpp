/*
 * Corrects the module list of a minidump in which a module is listed at a mapping that starts
 * partway into its file, going by the process maps stored in the same dump. mended() finds both
 * streams, reads bases and sizes into a table, lets repair() move or merge entries, and returns
 * byte patches for the list and for its size in the directory. mend() writes those patches over
 * the dump. A directory or list entry that runs past the end yields no patches, and the dump comes
 * back as it was.
 */
#include "jvr_crash/modules/mend.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>

#include "kiln_text/utf8.hpp"

namespace jvr_crash::modules {
namespace {

// Reads `width` little-endian bytes when they lie inside.
std::optional<std::uint64_t> le_at(Bytes bytes, std::size_t offset, std::size_t width) {
  // The offset is compared first so that the subtraction cannot wrap: with 10 bytes, offset 8 and
  // width 4, only 2 are left and nothing is read.
  if (offset > bytes.size() || bytes.size() - offset < width) return std::nullopt;
  std::uint64_t n = 0;
  // Goes from the highest byte down: the bytes 34 12 give 0x12, then 0x1234.
  for (std::size_t i = width; i-- > 0;)
    n = (n << 8) | bytes[offset + i];
  return n;
}

void put_le(std::uint8_t* at, std::uint64_t n, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    at[i] = static_cast<std::uint8_t>(n >> (8 * i));
}

// Hexadecimal after at most one "+": what the maps reader of the dump tools takes.
std::optional<std::uint64_t> hex(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // The top four bits must be clear before the shift or they would be lost. Leading zeros do no
    // harm, but a seventeenth significant digit is refused.
    if (n > (std::numeric_limits<std::uint64_t>::max() >> 4)) return std::nullopt;
    n = (n << 4) | digit;
  }
  return n;
}

std::string_view trim_space(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::vector<Mapping> mappings(std::string_view text) {
  std::vector<Mapping> found;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line feed is still read; the text is then emptied, which ends the
    // loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (auto m = mapping(line)) found.push_back(*m);
  }
  return found;
}

struct Module {
  std::uint64_t base = 0;
  std::uint64_t size = 0;
  bool keep = true;
};

// Moves or merges each module listed at a nonzero file offset; true when any changed.
bool repair(std::vector<Module>& table, const std::vector<Mapping>& maps) {
  bool changed = false;
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Only a base that equals the start of a mapping exactly is looked at further.
    const auto at = std::ranges::find(maps, table[i].base, &Mapping::start);
    if (at == maps.end() || at->offset == 0 || !at->path.starts_with('/')) continue;
    std::optional<std::uint64_t> lower;
    // Picks the nearest start of the same file below the module: with starts at 0x1000 and 0x5000
    // and a base of 0x7000, it takes 0x5000.
    for (const Mapping& m : maps) {
      if (m.path == at->path && m.offset == 0 && m.start < table[i].base &&
          (!lower || m.start > *lower)) {
        lower = m.start;
      }
    }
    if (!lower) continue;
    Module& mod = table[i];
    // Entries merged away earlier are passed over, so that a size is never added to one that will
    // be dropped.
    auto into = std::ranges::find_if(table, [&](const Module& other) {
      return other.keep && &other != &mod && other.base == *lower;
    });
    if (into != table.end()) {
      // The merged module reaches to the further of the two ends: 0x1000 with size 0x1000 and
      // 0x3000 with size 0x800 end at 0x3800, which gives size 0x2800.
      into->size = std::max(into->base + into->size, mod.base + mod.size) - into->base;
      mod.keep = false;
    } else {
      // The size is worked out while the old base is still there, so the end stays put: 0x3000
      // with size 0x1000 lowered to 0x1000 gets size 0x3000. A later module of the same file can
      // then merge into this one.
      mod.size = mod.base + mod.size - *lower;
      mod.base = *lower;
    }
    changed = true;
  }
  return changed;
}

}  // namespace

std::optional<std::uint32_t> u32_at(Bytes bytes, std::size_t offset) {
  auto n = le_at(bytes, offset, 4);
  if (!n) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

std::optional<std::uint64_t> u64_at(Bytes bytes, std::size_t offset) {
  return le_at(bytes, offset, 8);
}

// Splits at the first five spaces only, so a path with spaces in it stays whole. "1000-2000 r-xp
// 400 08:01 42   /a b" gives start 0x1000, offset 0x400 and path "/a b".
std::optional<Mapping> mapping(std::string_view line) {
  std::array<std::string_view, 6> pieces;
  std::size_t count = 0;
  while (count < 5) {
    const auto space = line.find(' ');
    if (space == std::string_view::npos) break;
    pieces[count++] = line.substr(0, space);
    line.remove_prefix(space + 1);
  }
  pieces[count++] = line;
  // Five pieces are enough, since a mapping without a file may end after the inode; its path is
  // then empty.
  if (count < 5) return std::nullopt;
  const auto dash = pieces[0].find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto start = hex(pieces[0].substr(0, dash));
  auto offset = hex(pieces[2]);
  if (!start || !offset) return std::nullopt;
  return Mapping{count == 6 ? trim_space(pieces[5]) : std::string_view(), *start, *offset};
}

std::optional<std::vector<Patch>> mended(Bytes dump) {
  // Sixteen bytes cover the header fields read below, so those reads can be dereferenced without a
  // check.
  if (dump.size() < 16 || u32_at(dump, 0) != kMinidumpSignature) return std::nullopt;
  const std::uint32_t streams = *u32_at(dump, 8);
  const std::uint32_t directory = *u32_at(dump, 12);
  if (streams == 0) return std::nullopt;

  std::optional<std::size_t> list_entry;
  std::size_t list_at = 0;
  std::optional<std::string_view> maps_text;
  for (std::uint64_t i = 0; i < streams; ++i) {
    // Worked out in 64 bits, so that a huge stream count runs into the size check instead of
    // wrapping round.
    const std::uint64_t entry = directory + 12 * i;
    if (entry + 12 > dump.size()) return std::nullopt;
    const auto at = static_cast<std::size_t>(entry);
    const std::uint32_t type = *u32_at(dump, at);
    const std::uint32_t size = *u32_at(dump, at + 4);
    const std::uint32_t offset = *u32_at(dump, at + 8);
    if (type == kModuleListStream) {
      list_entry = at;
      // Not checked here: reading the count at this offset below does that. If a stream type is
      // repeated, the last one is used.
      list_at = offset;
    } else if (type == kLinuxMapsStream) {
      if (std::uint64_t{offset} + size > dump.size()) return std::nullopt;
      maps_text = std::string_view(reinterpret_cast<const char*>(dump.data()) + offset, size);
    }
  }
  if (!list_entry || !maps_text || !kiln_text::valid_utf8(*maps_text)) return std::nullopt;
  const std::vector<Mapping> maps = mappings(*maps_text);

  const auto count = u32_at(dump, list_at);
  if (!count) return std::nullopt;
  std::vector<Module> table;
  for (std::uint64_t i = 0; i < *count; ++i) {
    const std::uint64_t entry = list_at + 4 + kModuleEntrySize * i;
    // Twelve bytes hold the base and the size; entries that are kept must lie inside in full,
    // which is checked when they are copied.
    if (entry + 12 > dump.size()) return std::nullopt;
    const auto base = u64_at(dump, static_cast<std::size_t>(entry));
    const auto size = u32_at(dump, static_cast<std::size_t>(entry + 8));
    if (!base || !size) return std::nullopt;
    table.push_back(Module{*base, *size, true});
  }
  if (!repair(table, maps)) return std::nullopt;

  // Four bytes are held for the count, which is known only once the dropped entries have been left
  // out.
  std::vector<std::uint8_t> list(4);
  std::uint32_t kept = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!table[i].keep) continue;
    // The size field in the dump has 32 bits, so a merge that spans 4 GiB or more gives up the
    // whole mending.
    if (table[i].size > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    const std::size_t from = list_at + 4 + kModuleEntrySize * i;
    if (from + kModuleEntrySize > dump.size()) return std::nullopt;
    const std::size_t to = list.size();
    // The entry is copied whole and only its base and size are then overwritten, which keeps its
    // other fields.
    list.insert(list.end(), dump.begin() + static_cast<std::ptrdiff_t>(from),
                dump.begin() + static_cast<std::ptrdiff_t>(from + kModuleEntrySize));
    put_le(list.data() + to, table[i].base, 8);
    put_le(list.data() + to + 8, table[i].size, 4);
    ++kept;
  }
  put_le(list.data(), kept, 4);
  std::vector<std::uint8_t> size(4);
  put_le(size.data(), list.size(), 4);
  std::vector<Patch> patches;
  patches.push_back(Patch{list_at, std::move(list)});
  // A directory entry holds type, size and offset in that order, so the size is at 4. The offset
  // stays right because the new list starts where the old one did and is never longer.
  patches.push_back(Patch{*list_entry + 4, std::move(size)});
  return patches;
}

std::vector<std::uint8_t> mend(std::vector<std::uint8_t> dump) {
  if (auto patches = mended(dump)) {
    // The patches overwrite bytes in place, so the dump keeps its length and no other offset
    // moves.
    for (const Patch& p : *patches)
      std::ranges::copy(p.bytes, dump.begin() + static_cast<std::ptrdiff_t>(p.offset));
  }
  return dump;
}

}  // namespace jvr_crash::modules
