// The media playlist reader: one pass over the lines, keeping the key, the media sequence number
// and the byte range in force.

#include <algorithm>
#include <charconv>

#include "jvr_tools/pieces.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/hex.hpp"

namespace jvr_tools::pieces {
namespace {

using jvr_engine::url::Url;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_space(text.back()))
    text.remove_suffix(1);
  return text;
}

// The whole text must be a number: "+5" gives 5, while "", "-5", "5x" and a value too large for 64
// bits give nothing.
std::optional<std::uint64_t> decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Writes the number big-endian into the last eight bytes and leaves the first eight zero: 258 sets
// iv[14] to 1 and iv[15] to 2.
Iv sequence_iv(std::uint64_t number) {
  Iv iv{};
  for (int i = 0; i < 8; ++i)
    iv[15 - i] = static_cast<std::uint8_t>(number >> (8 * i));
  return iv;
}

// The address of a playlist line, when it resolves to an address a piece may come from.
std::optional<Url> resolved(const Url& base, std::string_view reference) {
  auto joined = base.join(reference);
  if (!joined || !web_address(*joined)) return std::nullopt;
  return std::move(*joined);
}

struct CurrentKey {
  Url address;
  std::optional<Iv> iv;
};

// An IV given in the playlist wins; otherwise it comes from the piece's sequence number, so pieces
// under one key get different ones.
std::optional<Key> key_for(const std::optional<CurrentKey>& key, std::uint64_t sequence) {
  if (!key) return std::nullopt;
  return Key{key->address, key->iv.value_or(sequence_iv(sequence))};
}

}  // namespace

std::optional<std::string> beyond_bounds(std::size_t count, std::optional<std::uint64_t> bytes) {
  // The limit itself is still allowed; hls() stops its list on the same bound.
  if (count > kMostPieces)
    return "the stream is listed in more than " + std::to_string(kMostPieces) +
           " pieces, the most one download takes";
  if (bytes && *bytes > kMostBytes)
    return "the stream would be larger than " + std::to_string(kMostBytes >> 30) +
           " GB, the most one download takes";
  return std::nullopt;
}

// Gives nothing when it meets a piece without a range, since its size is unknown. The loop ends as
// soon as the limit is passed, so a sum above kMostBytes is only a sign of "too large", not the
// full total.
std::optional<std::uint64_t> planned_bytes(const std::vector<Piece>& pieces) {
  std::uint64_t sum = 0;
  for (const Piece& piece : pieces) {
    if (!piece.range) return std::nullopt;
    // Clamped so that a huge length can't wrap the sum round to a small one, yet still passes the
    // limit by itself.
    sum += std::min(piece.range->second, kMostBytes + 1);
    if (sum > kMostBytes) return sum;
  }
  return sum;
}

std::string refused_address(std::string_view address) {
  return "the playlist names " + std::string(address) +
         ", which is not a web address (http or https) a piece may come from";
}

bool web_address(const Url& address) {
  return (address.scheme() == "http" || address.scheme() == "https") && !address.opaque() &&
         !address.host().empty();
}

// A comma inside quotes belongs to the value: METHOD=AES-128,URI="a,b" gives AES-128 and a,b.
// Names are upper-cased, and a repeated name keeps its last value.
std::map<std::string, std::string> attributes(std::string_view text) {
  std::map<std::string, std::string> out;
  std::string_view rest = trimmed(text);
  while (true) {
    const auto equals = rest.find('=');
    if (equals == std::string_view::npos) break;
    std::string name = kiln_text::ascii_upper(trimmed(rest.substr(0, equals)));
    rest.remove_prefix(equals + 1);
    std::string value;
    if (rest.starts_with('"')) {
      rest.remove_prefix(1);
      const auto close = rest.find('"');
      // Without a closing quote, the value is all the remaining text and the loop then ends.
      value = std::string(rest.substr(0, close));
      rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
      while (!rest.empty() && rest.front() == ',')
        rest.remove_prefix(1);
    } else {
      const auto comma = rest.find(',');
      value = std::string(trimmed(rest.substr(0, comma)));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    while (!rest.empty() && is_space(rest.front()))
      rest.remove_prefix(1);
    out[std::move(name)] = std::move(value);
  }
  return out;
}

// The text has the length first, the result the offset first: "500@1000" gives (1000, 500), and
// "500" takes default_offset. An offset that is present but unreadable gives nothing rather than
// the default.
std::optional<std::pair<std::uint64_t, std::uint64_t>> byte_range(std::string_view text,
                                                                  std::uint64_t default_offset) {
  text = trimmed(text);
  std::optional<std::uint64_t> length;
  std::optional<std::uint64_t> offset = default_offset;
  if (const auto at = text.find('@'); at != std::string_view::npos) {
    length = decimal(trimmed(text.substr(0, at)));
    offset = decimal(trimmed(text.substr(at + 1)));
  } else {
    length = decimal(text);
  }
  if (!length || !offset) return std::nullopt;
  return std::pair(*offset, *length);
}

std::optional<Iv> iv_of(std::string_view text) {
  if (!text.starts_with("0x") && !text.starts_with("0X")) return std::nullopt;
  const std::string_view digits = text.substr(2);
  // 32 digits fill the 16 bytes; one more would make the index below negative.
  if (digits.empty() || digits.size() > 32) return std::nullopt;
  Iv iv{};
  // From the least significant digit up, so that a short number is left-padded with zeros.
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const int value = kiln_text::hex_value(digits[digits.size() - 1 - i]);
    if (value < 0) return std::nullopt;
    // Two digits share a byte, the lower one first: for 0x1F, F sets iv[15] to 0x0F and 1 then
    // makes it 0x1F.
    auto& byte = iv[15 - i / 2];
    byte = static_cast<std::uint8_t>(byte | (i % 2 == 0 ? value : value << 4));
  }
  return iv;
}

Url with_query(const Url& address, const std::optional<std::string>& query) {
  if (!query || query->empty()) return address;
  const auto& existing = address.query();
  if (existing && !existing->empty()) return address.with_query(*existing + "&" + *query);
  return address.with_query(*query);
}

// Tags change the state below, and an address line turns that state into a piece. The first thing
// that can't be handled ends the reading with its reason, so no partial list is returned.
std::variant<std::vector<Piece>, Unlisted> hls(std::string_view text, const Url& base,
                                               const std::optional<std::string>& segment_query,
                                               const std::optional<std::string>& key_query) {
  std::vector<Piece> out;
  std::optional<CurrentKey> key;
  std::uint64_t sequence = 0;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> pending;
  std::uint64_t next_offset = 0;
  bool ended = false;
  const Unlisted empty{Unlisted::Empty{}};

  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trimmed(line);
    if (line.empty()) continue;
    if (line.starts_with('#')) {
      if (line.starts_with("#EXT-X-MEDIA-SEQUENCE:")) {
        // An unreadable number counts as 0. It matters for decryption, as it feeds the IV of
        // pieces whose key has none.
        sequence = decimal(trimmed(line.substr(22))).value_or(0);
      } else if (line.starts_with("#EXT-X-KEY:")) {
        const auto attrs = attributes(line.substr(11));
        const auto method = attrs.find("METHOD");
        // A missing METHOD becomes "?" and is answered as Protected, not taken for an unencrypted
        // stream.
        const std::string name = method == attrs.end() ? "?" : method->second;
        if (name == "NONE") {
          key.reset();
        } else if (name == "AES-128") {
          const auto uri = attrs.find("URI");
          if (uri == attrs.end()) return empty;
          auto address = resolved(base, uri->second);
          if (!address) return Unlisted{Unlisted::Refused{uri->second}};
          std::optional<Iv> iv;
          if (const auto given = attrs.find("IV"); given != attrs.end()) {
            iv = iv_of(given->second);
            // A malformed IV ends the reading; falling back to the sequence number would decrypt
            // with the wrong one.
            if (!iv) return Unlisted{Unlisted::BadIv{}};
          }
          // Stays in force for the pieces that follow until another key tag replaces it or NONE
          // clears it.
          key = CurrentKey{with_query(*address, key_query), iv};
        } else {
          return Unlisted{Unlisted::Protected{name}};
        }
      } else if (line.starts_with("#EXT-X-MAP:")) {
        const auto attrs = attributes(line.substr(11));
        const auto uri = attrs.find("URI");
        if (uri == attrs.end()) return empty;
        auto address = resolved(base, uri->second);
        if (!address) return Unlisted{Unlisted::Refused{uri->second}};
        if (out.size() == kMostPieces) return Unlisted{Unlisted::TooMany{}};
        std::optional<std::pair<std::uint64_t, std::uint64_t>> range;
        if (const auto given = attrs.find("BYTERANGE"); given != attrs.end())
          range = byte_range(given->second, 0);
        // The map becomes a piece of its own but doesn't advance the sequence, which would shift
        // the derived IVs of the media pieces after it.
        out.push_back(Piece{with_query(*address, segment_query), range, key_for(key, sequence)});
      } else if (line.starts_with("#EXT-X-BYTERANGE:")) {
        if (auto range = byte_range(line.substr(17), next_offset)) {
          pending = range;
          // Lets a later tag omit its offset: after 100@200, a tag with just 50 starts at 300.
          next_offset = range->first + range->second;
        }
      } else if (line.starts_with("#EXT-X-ENDLIST")) {
        ended = true;
      } else if (line.starts_with("#EXT-X-STREAM-INF")) {
        // This tag marks a master playlist, whose addresses lead to other playlists and not to
        // media.
        return empty;
      }
      continue;
    }
    auto address = resolved(base, line);
    if (!address) return Unlisted{Unlisted::Refused{std::string(line)}};
    // Stopped here, before a hostile list takes the memory and the disk.
    if (out.size() == kMostPieces) return Unlisted{Unlisted::TooMany{}};
    // The exchange clears the range, so it applies to this piece alone.
    out.push_back(Piece{with_query(*address, segment_query), std::exchange(pending, std::nullopt),
                        key_for(key, sequence)});
    ++sequence;
  }
  // Tested before emptiness: a list with neither an end tag nor pieces is reported as live.
  if (!ended) return Unlisted{Unlisted::Live{}};
  if (out.empty()) return empty;
  return out;
}

}  // namespace jvr_tools::pieces
