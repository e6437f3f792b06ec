/*
 * Finds the central directory from the end of the file, turns its records into entry layouts and
 * then visits each local header to learn where the data start. ZIP64 and AES extra fields correct
 * the sizes, offsets and method along the way. Offsets and lengths come from the archive itself,
 * so they are checked against the bytes at hand, and a mismatch ends as damage. refuse_overlaps
 * works on the finished layouts, since it needs their data offsets.
 */
#include "zip_fmt/directory.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace jvr_extract::zip_fmt {
namespace {

constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kZip64EndSig = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
// A comment length has 16 bits, so the end record starts within the last 22 + 65535 = 65557 bytes.
constexpr std::size_t kLongestComment = 0xFFFF;
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr std::uint16_t kAesExtra = 0x9901;
constexpr std::uint16_t kAesMethod = 99;

// Little-endian: the bytes 50 4b 05 06 give 0x06054b50. The caller must have n bytes at p, and n
// may be at most 8.
std::uint64_t le(const std::byte* p, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = n; i-- > 0;)
    v = (v << 8) | static_cast<std::uint8_t>(p[i]);
  return v;
}

std::unexpected<Error> damaged(std::string text) {
  return std::unexpected(Error(Error::Damaged{std::move(text)}));
}

struct Directory {
  std::uint64_t entries = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

Result<Directory> find_directory(Stream& stream) {
  const std::uint64_t total = stream.total();
  const std::uint64_t tail_size = std::min<std::uint64_t>(total, kEndSize + kLongestComment);
  std::vector<std::byte> tail(tail_size);
  const std::uint64_t tail_at = total - tail_size;
  auto got = read_exact_at(stream, tail_at, tail);
  if (!got) return io_failure(std::move(got.error()));
  // The size test has to come before the subtraction below, which would wrap for a tail shorter
  // than the record.
  if (!*got || tail_size < kEndSize) return damaged("no end of central directory");
  std::size_t at = tail_size - kEndSize + 1;
  // The search runs backwards from the last place the record fits, so the signature nearest the
  // end wins. When nothing matches, the final decrement wraps at to the largest value, which the
  // next test looks for.
  while (at-- > 0 && le(&tail[at], 4) != kEndSig) {
  }
  if (at == static_cast<std::size_t>(-1)) return damaged("no end of central directory");
  const std::byte* end = &tail[at];
  Directory dir{le(end + 10, 2), le(end + 16, 4), le(end + 12, 4)};
  const std::uint64_t end_at = tail_at + at;
  // The ZIP64 locator sits directly before the end record. With no room for it, or another
  // signature there, the plain record's values stand.
  if (end_at < kLocatorSize) return dir;
  std::array<std::byte, kLocatorSize> locator{};
  got = read_exact_at(stream, end_at - kLocatorSize, locator);
  if (!got) return io_failure(std::move(got.error()));
  if (!*got || le(locator.data(), 4) != kZip64LocatorSig) return dir;
  std::array<std::byte, kZip64EndSize> end64{};
  got = read_exact_at(stream, le(locator.data() + 8, 8), end64);
  if (!got) return io_failure(std::move(got.error()));
  if (!*got || le(end64.data(), 4) != kZip64EndSig) return damaged("ZIP64 end record missing");
  // Once a locator is found, all three values come from the ZIP64 record, not just those the plain
  // one couldn't hold.
  return Directory{le(end64.data() + 32, 8), le(end64.data() + 48, 8), le(end64.data() + 40, 8)};
}

// The sizes and offset a ZIP64 extra field holds for the fields its record left at the mark.
void apply_extras(std::span<const std::byte> extras, EntryLayout& entry, bool uncompressed_marked) {
  while (extras.size() >= 4) {
    const auto id = static_cast<std::uint16_t>(le(extras.data(), 2));
    // The length is cut to what is left, so an overlong field can't reach past the extras.
    const std::size_t len = std::min<std::size_t>(le(extras.data() + 2, 2), extras.size() - 4);
    std::span<const std::byte> body = extras.subspan(4, len);
    if (id == kZip64Extra) {
      // Takes the next eight bytes of the field; when fewer remain, the value stays as it was.
      auto take = [&](std::uint64_t& field) {
        if (body.size() >= 8) {
          field = le(body.data(), 8);
          body = body.subspan(8);
        }
      };
      std::uint64_t ignored = 0;
      // Values are stored in a fixed order and only for marked fields, so a marked uncompressed
      // size must be consumed although it isn't kept. If all three are marked, the compressed size
      // is at byte 8 and the header offset at byte 16.
      if (uncompressed_marked) take(ignored);
      if (entry.compressed == 0xFFFFFFFF) take(entry.compressed);
      if (entry.header == 0xFFFFFFFF) take(entry.header);
    } else if (id == kAesExtra && entry.method == kAesMethod && body.size() >= 7) {
      entry.aes_version = static_cast<std::uint8_t>(le(body.data(), 2));
      entry.aes_strength = static_cast<std::uint8_t>(body[4]);
      // The record's own method only says AES; the real compression method is in the field's last
      // two bytes.
      entry.method = static_cast<std::uint16_t>(le(body.data() + 5, 2));
    }
    extras = extras.subspan(4 + len);
  }
}

}  // namespace

Result<std::vector<EntryLayout>> read_layout(Stream& stream) {
  auto dir = find_directory(stream);
  if (!dir) return std::unexpected(std::move(dir.error()));
  // Subtracting avoids the overflow that offset + size could have, and the first test keeps the
  // subtraction from wrapping. It also bounds the allocation below by the file's size.
  if (dir->size > stream.total() || dir->offset > stream.total() - dir->size) {
    return damaged("central directory out of bounds");
  }
  std::vector<std::byte> records(dir->size);
  auto got = read_exact_at(stream, dir->offset, records);
  if (!got) return io_failure(std::move(got.error()));
  std::vector<EntryLayout> entries;
  std::size_t at = 0;
  // The walk ends at the first bytes that aren't a whole central record; the count check after it
  // catches a walk that ended early.
  while (at + kCentralSize <= records.size() && le(&records[at], 4) == kCentralSig) {
    const std::byte* r = &records[at];
    const std::size_t name_len = le(r + 28, 2);
    const std::size_t extra_len = le(r + 30, 2);
    const std::size_t comment_len = le(r + 32, 2);
    const std::size_t next = at + kCentralSize + name_len + extra_len + comment_len;
    if (next > records.size()) return damaged("central directory cut short");
    // The data offset stays 0 until the local headers are read below.
    EntryLayout entry{le(r + 42, 4), 0, le(r + 20, 4), static_cast<std::uint16_t>(le(r + 10, 2))};
    apply_extras(std::span(records).subspan(at + kCentralSize + name_len, extra_len), entry,
                 le(r + 24, 4) == 0xFFFFFFFF);
    entries.push_back(entry);
    at = next;
  }
  if (entries.size() != dir->entries) return damaged("central directory doesn't match its count");
  for (EntryLayout& entry : entries) {
    std::array<std::byte, kLocalSize> local{};
    got = read_exact_at(stream, entry.header, local);
    if (!got) return io_failure(std::move(got.error()));
    if (!*got || le(local.data(), 4) != kLocalSig) return damaged("local header missing");
    // The local header has its own name and extra lengths, which may differ from the central ones.
    // With the header at 0, a 5-byte name and no extra, the data start at 35.
    entry.data = entry.header + kLocalSize + le(local.data() + 26, 2) + le(local.data() + 28, 2);
  }
  return entries;
}

Result<void> refuse_overlaps(const std::vector<EntryLayout>& entries) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  spans.reserve(entries.size());
  for (const EntryLayout& entry : entries) {
    // The end stops at UINT64_MAX rather than wrapping to a small number that would hide an
    // overlap.
    const std::uint64_t end =
        entry.data > UINT64_MAX - entry.compressed ? UINT64_MAX : entry.data + entry.compressed;
    spans.emplace_back(entry.header, end);
  }
  std::ranges::sort(spans);
  // After sorting by start, comparing neighbours is enough: if each span ends by the next one's
  // start, no two can overlap. Spans 0 to 100 and 100 to 200 only touch and pass; two entries
  // sharing one local header don't.
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].second) return damaged("entries overlap");
  }
  return {};
}

}  // namespace jvr_extract::zip_fmt
