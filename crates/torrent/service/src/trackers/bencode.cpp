/*
 * Reads bencoded data without copying it and writes bencoded strings. The text handed back is a
 * view into the input, so the input must outlive the results. string reads one string and also
 * returns the offset just past it, which is where the next read starts. top_level pairs such keys
 * with the span that skip measures for each value, while list_of_lists walks nested lists of
 * strings. Malformed input gives nullopt, never a partial result.
 */
#include <limits>

#include "jvr_torrent/trackers.hpp"

namespace jvr_torrent::trackers {

namespace {

// A torrent never nests this deep; the cap keeps a crafted file from exhausting the stack.
constexpr unsigned kMaxDepth = 64;

std::optional<std::uint64_t> bencode_length(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  constexpr auto most = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the value cannot wrap. With 1844674407370955161 read so far, a
    // next digit of 5 just fits in 64 bits and a 6 is rejected.
    if (value > (most - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::optional<std::pair<std::string_view, std::size_t>> string(std::string_view bytes,
                                                               std::size_t at) {
  if (at > bytes.size()) return std::nullopt;
  const auto colon = bytes.find(':', at);
  if (colon == std::string_view::npos) return std::nullopt;
  const auto length = bencode_length(bytes.substr(at, colon - at));
  // The length is compared with the bytes left after the colon instead of being added to an
  // offset, so a huge length cannot overflow. For "4:spam" at 0 the colon is at 1, and the result
  // is "spam" with next offset 6.
  if (!length || *length > bytes.size() - colon - 1) return std::nullopt;
  const auto size = static_cast<std::size_t>(*length);
  return std::pair{bytes.substr(colon + 1, size), colon + 1 + size};
}

std::optional<std::string_view> string_at(std::string_view bytes) {
  const auto read = string(bytes, 0);
  if (!read || read->second != bytes.size()) return std::nullopt;
  return read->first;
}

// Returns the offset just past the value at this position. Dictionaries are walked like lists, as
// a run of values up to 'e', and an integer runs to its next 'e' without a look at its digits.
std::optional<std::size_t> skip(std::string_view bytes, std::size_t at, unsigned depth) {
  if (depth > kMaxDepth || at >= bytes.size()) return std::nullopt;
  const char lead = bytes[at];
  if (lead >= '0' && lead <= '9') {
    const auto read = string(bytes, at);
    if (!read) return std::nullopt;
    return read->second;
  }
  if (lead == 'l' || lead == 'd') {
    std::size_t next = at + 1;
    while (true) {
      if (next >= bytes.size()) return std::nullopt;
      if (bytes[next] == 'e') return next + 1;
      const auto end = skip(bytes, next, depth + 1);
      if (!end) return std::nullopt;
      next = *end;
    }
  }
  if (lead == 'i') {
    const auto end = bytes.find('e', at + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return end + 1;
  }
  return std::nullopt;
}

// Values stay encoded and entries keep their order and duplicates: "d3:keyi7ee" gives "key" with
// "i7e". The closing 'e' must be the last byte. An empty dictionary gives an empty vector, not
// nullopt.
std::optional<std::vector<Entry>> top_level(std::string_view bytes) {
  if (bytes.size() <= 1 || bytes[0] != 'd') return std::nullopt;
  std::vector<Entry> entries;
  std::size_t at = 1;
  while (at < bytes.size()) {
    if (bytes[at] == 'e') {
      if (at + 1 != bytes.size()) return std::nullopt;
      return entries;
    }
    const auto key = string(bytes, at);
    if (!key) return std::nullopt;
    const auto end = skip(bytes, key->second, 0);
    if (!end) return std::nullopt;
    entries.emplace_back(key->first, bytes.substr(key->second, *end - key->second));
    at = *end;
  }
  return std::nullopt;
}

std::optional<std::vector<std::vector<std::string_view>>> list_of_lists(std::string_view bytes) {
  if (bytes.size() <= 1 || bytes[0] != 'l') return std::nullopt;
  std::vector<std::vector<std::string_view>> tiers;
  std::size_t at = 1;
  while (at < bytes.size() && bytes[at] == 'l') {
    std::vector<std::string_view> tier;
    ++at;
    while (true) {
      if (at >= bytes.size()) return std::nullopt;
      if (bytes[at] == 'e') {
        ++at;
        break;
      }
      const auto read = string(bytes, at);
      if (!read) return std::nullopt;
      tier.push_back(read->first);
      at = read->second;
    }
    tiers.push_back(std::move(tier));
    if (at >= bytes.size()) return std::nullopt;
  }
  // An element that is not a list ends the loop above and fails here.
  if (at >= bytes.size() || bytes[at] != 'e') return std::nullopt;
  return tiers;
}

void push_string(std::string& out, std::string_view bytes) {
  out += std::to_string(bytes.size());
  out += ':';
  out += bytes;
}

}  // namespace jvr_torrent::trackers
