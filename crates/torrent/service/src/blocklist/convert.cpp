/*
 * Turns the bytes of a downloaded blocklist, plain or gzip, into one "jvr:first-last" line per
 * address range, with counts of the ranges kept and lines skipped. `convert` inflates the bytes if
 * needed, makes the text UTF-8 and hands each line to `range`. That tries the comma form first and
 * then the colon form, both through `two_addresses` and `ip`. Nothing is kept between calls, and a
 * line that does not read is counted, not an error.
 */
#include <arpa/inet.h>
#include <zlib.h>
#include <algorithm>
#include <limits>

#include "jvr_torrent/blocklist.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_torrent::blocklist {

namespace {

using trackers::Ip;

// The gzip stream inflated, at most kMaxInflated bytes of it; none for a broken stream.
std::optional<std::string> inflate_gzip(std::span<const std::uint8_t> bytes) {
  // Zeroed fields make zlib use its own allocator. Adding 16 to the window bits makes it expect a
  // gzip header.
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  struct End {
    z_stream& s;
    ~End() { inflateEnd(&s); }
  } end{stream};
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  std::array<char, 64 * 1024> chunk{};
  while (out.size() < kMaxInflated) {
    // The whole chunk is offered again each round, so `made` below counts this round's bytes
    // alone.
    stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_out = static_cast<uInt>(chunk.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return std::nullopt;
    const std::size_t made = chunk.size() - stream.avail_out;
    out.append(chunk.data(), std::min(made, kMaxInflated - out.size()));
    if (status == Z_STREAM_END) return out;
    // No progress with input left means a stream cut short.
    if (made == 0 && stream.avail_in == 0) return std::nullopt;
  }
  // The limit was reached before the stream's end was seen: the text so far is the answer, not a
  // failure.
  return out;
}

// One optional plus and leading zeros are taken, so "007" is 7. Checking against 255 after each
// digit keeps `value` from overflowing on long input.
std::optional<std::uint8_t> ipv4_part(std::string_view part) {
  if (part.starts_with('+')) part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  unsigned value = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

// Above the caller's level limit the entry only lowers a peer's priority; it blocks nothing.
bool dat_level_blocks(std::string_view level) {
  level = kiln_text::trim_unicode(level);
  std::string_view digits = level;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  // A level that is missing or no number counts as blocking, so a line with a garbled level still
  // blocks its range.
  if (digits.empty()) return true;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return true;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return true;
  }
  return value < 128;
}

// Splits at the first dash; a second one ends up in the last address, which then fails to read.
// Blanks around the dash do no harm, as `ip` trims each side.
std::optional<std::pair<Ip, Ip>> two_addresses(std::string_view text) {
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first = ip(text.substr(0, dash));
  const auto last = ip(text.substr(dash + 1));
  if (!first || !last) return std::nullopt;
  return std::pair{*first, *last};
}

bool ordered(const std::pair<Ip, Ip>& r) {
  if (r.first.v6 != r.second.v6) return false;
  if (!r.first.v6) return r.first.v4 <= r.second.v4;
  // The bytes are in network order, so comparing them from the front compares the addresses as
  // numbers.
  return r.first.bytes <= r.second.bytes;
}

}  // namespace

std::optional<Ip> ip(std::string_view text) {
  text = kiln_text::trim_unicode(text);
  if (text.find(':') != std::string_view::npos) {
    const std::string whole(text);
    std::array<std::uint8_t, 16> bytes{};
    if (inet_pton(AF_INET6, whole.c_str(), bytes.data()) != 1) return std::nullopt;
    return Ip::of_v6(bytes);
  }
  std::uint32_t value = 0;
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const auto dot = text.find('.', start);
    // The first three parts must end at a dot and the fourth must not, which refuses both "1.2.3"
    // and "1.2.3.4.5".
    if ((i < 3) != (dot != std::string_view::npos)) return std::nullopt;
    const auto part =
        ipv4_part(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (!part) return std::nullopt;
    value = (value << 8) | *part;
    start = dot + 1;
  }
  return Ip::of_v4(value);
}

std::string ip_text(const Ip& address) {
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (address.v6) {
    inet_ntop(AF_INET6, address.bytes.data(), text.data(), text.size());
  } else {
    // `Ip` holds the number in the host's byte order, while `inet_ntop` reads network order.
    const std::uint32_t network = htonl(address.v4);
    inet_ntop(AF_INET, &network, text.data(), text.size());
  }
  return text.data();
}

std::optional<std::pair<Ip, Ip>> range(std::string_view line) {
  std::optional<std::pair<Ip, Ip>> found;
  if (const auto comma = line.find(','); comma != std::string_view::npos) {
    if (auto dat = two_addresses(line.substr(0, comma))) {
      const auto rest = line.substr(comma + 1);
      if (!dat_level_blocks(rest.substr(0, rest.find(',')))) return std::nullopt;
      found = dat;
    }
  }
  if (!found) {
    const auto colons = std::ranges::count(line, ':');
    const auto colon = colons > 2 ? line.find(':') : line.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    found = two_addresses(line.substr(colon + 1));
  }
  if (!found || !ordered(*found)) return std::nullopt;
  return found;
}

std::optional<Converted> convert(std::span<const std::uint8_t> bytes) {
  std::string inflated;
  std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
    auto out = inflate_gzip(bytes);
    if (!out) return std::nullopt;
    // `raw` only views the text, so `inflated` is declared outside this block to outlive it.
    inflated = std::move(*out);
    raw = inflated;
  }
  const std::string text = kiln_text::lossy_utf8(raw);
  Converted converted;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = kiln_text::trim_unicode(line);
    if (line.empty() || line.starts_with('#') || line.starts_with("//")) continue;
    if (const auto found = range(line)) {
      // `range` reads this form back: one colon with IPv4, and at least five with IPv6, where the
      // first one ends the name.
      converted.text += "jvr:" + ip_text(found->first) + "-" + ip_text(found->second) + "\n";
      ++converted.ranges;
    } else {
      ++converted.skipped;
    }
  }
  // A web page sent in place of a list ends here, so the caller does not replace a good list with
  // an empty one.
  if (converted.ranges == 0) return std::nullopt;
  return converted;
}

}  // namespace jvr_torrent::blocklist
