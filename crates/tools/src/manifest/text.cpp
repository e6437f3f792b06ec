/*
 * Turns playlist text into checked pieces: lines, attribute maps, codec pairs, resolutions,
 * numbers, titles and addresses. The functions keep no shared state, and lines returns views, so
 * the text given to it must outlive them. The readers of single values have three outcomes: a
 * value, nullopt when the text holds none, and Refused when the text is something they decline to
 * interpret. Callers must keep the last two apart. Size limits bound the work done on long input.
 */
#include "jvr_tools/manifest/text.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_tools::manifest {

namespace {

namespace url = jvr_engine::url;

constexpr std::size_t kMaxLines = 100'000;
constexpr std::size_t kMaxAttributeLine = 16'384;
constexpr int kMaxAttributes = 64;

bool ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
bool all_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Bytes of the characters that make a playlist text unreadable.
bool forbidden_at(std::string_view text, std::size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  // Of the control characters, only tab, line feed and carriage return may appear.
  if (c < 0x20) return c != '\t' && c != '\n' && c != '\r';
  if (c == 0x7F) return true;
  const auto next = [&](std::size_t k) {
    // Bytes past the end read as 0, so a sequence cut off by the end of the text matches nothing.
    return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0U;
  };
  // These sequences encode U+0085, U+2028 and U+2029, which Unicode treats as line breaks but
  // lines does not split on.
  if (c == 0xC2) return next(1) == 0x85;
  if (c == 0xE2) return next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9);
  return false;
}

// Lower-case letters are not name characters, so they end an attribute name.
bool name_char(char c) {
  return (c >= 'A' && c <= 'Z') || ascii_digit(c) || c == '-';
}

// Names are listed as they look after without_padding, so "av01" is found as "av1" and "vp09" as
// "vp9".
constexpr std::array<std::string_view, 16> kVideoCodecs = {
    "avc1", "avc2", "avc3", "avc4", "vp9", "vp8",    "hev1", "hev2",
    "h263", "h264", "mp4v", "hvc1", "av1", "theora", "dvh1", "dvhe"};
constexpr std::array<std::string_view, 14> kAudioCodecs = {"flac", "mp4a", "opus", "vorbis", "mp3",
                                                           "aac",  "ac-4", "ac-3", "ec-3",   "eac3",
                                                           "dtsc", "dtse", "dtsh", "dtsl"};
constexpr std::array<std::string_view, 2> kSubtitleCodecs = {"stpp", "wvtt"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view name) {
  for (const auto known : names) {
    if (known == name) return true;
  }
  return false;
}

// Runs of '0' before a digit go; a run before anything else, or at the end, becomes one '0'.
std::string without_padding(std::string_view item) {
  std::string out;
  for (std::size_t i = 0; i < item.size();) {
    if (item[i] != '0') {
      out += item[i++];
      continue;
    }
    std::size_t end = i;
    while (end < item.size() && item[end] == '0')
      ++end;
    // "05M" becomes "5M", while "40" keeps its zero because no digit follows it, and "00" becomes
    // "0".
    if (end == item.size() || !ascii_digit(item[end])) out += '0';
    i = end;
  }
  return out;
}

std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  while (true) {
    const auto stop = text.find(at, from);
    // On the last item stop is npos, and substr cuts the oversized count to the rest of the text.
    // Empty text therefore gives one empty item.
    out.push_back(text.substr(from, stop - from));
    if (stop == std::string_view::npos) break;
    from = stop + 1;
  }
  return out;
}

std::string_view trim_commas(std::string_view text) {
  const auto first = text.find_first_not_of(',');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(',') - first + 1);
}

bool same_ascii_word(std::string_view text, std::string_view word) {
  return kiln_text::same_ascii(text, word);
}

// Whether `text` is a number of the usual decimal syntax, or one of the words for infinity and
// not-a-number.
bool float_syntax(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const auto rest = text.substr(i);
  if (same_ascii_word(rest, "inf") || same_ascii_word(rest, "infinity") ||
      same_ascii_word(rest, "nan")) {
    return true;
  }
  std::size_t digits = 0;
  while (i < text.size() && ascii_digit(text[i]))
    ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && ascii_digit(text[i]))
      ++i, ++digits;
  }
  // Digits on either side of the point are enough: "5." and ".5" pass, "." does not.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < text.size() && ascii_digit(text[i]))
      ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == text.size();
}

// For a number too large or too small for a double: whether it is too large.
bool overflows(std::string_view number) {
  // Compares powers of ten without computing the value. "1e400" gives place 1 and exponent 400, so
  // 401 means too large; "1e-400" gives -399, so too small. "0.001" has one digit before the point
  // and three leading zeros, which makes place -2.
  long long place = 0;  // the power of ten of the first significant digit, plus one
  bool seen_point = false;
  bool significant = false;
  long long before_point = 0;
  long long leading_zeros = 0;
  std::size_t i = 0;
  for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
    const char c = number[i];
    if (c == '.') {
      seen_point = true;
    } else if (ascii_digit(c)) {
      if (!seen_point) ++before_point;
      if (!significant && c == '0') {
        ++leading_zeros;
      } else {
        significant = true;
      }
    }
  }
  if (!significant) return false;
  place = before_point - leading_zeros;
  long long exponent = 0;
  if (i < number.size()) {
    std::string_view e = number.substr(i + 1);
    bool negative = false;
    if (!e.empty() && (e.front() == '+' || e.front() == '-')) {
      negative = e.front() == '-';
      e.remove_prefix(1);
    }
    for (const char c : e) {
      // The cap keeps a very long exponent from overflowing the integer, and it is still far
      // beyond the range of a double.
      exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
    }
    if (negative) exponent = -exponent;
  }
  return place + exponent > 0;
}

}  // namespace

std::optional<std::vector<std::string_view>> lines(std::string_view text) {
  // The whole text is checked before any splitting, so one forbidden character refuses everything.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (forbidden_at(text, i)) return std::nullopt;
  }
  std::vector<std::string_view> out;
  std::size_t start = 0;
  const auto add = [&](std::string_view line) {
    out.push_back(line);
    return out.size() <= kMaxLines;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    if (!add(text.substr(start, i - start))) return std::nullopt;
    // A carriage return with its line feed ends one line, not two.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text after the last break is a line, but a final break adds no empty one: "a\r\n\nb\n" gives
  // "a", "" and "b".
  if (start < text.size() && !add(text.substr(start))) return std::nullopt;
  return out;
}

// Scans for NAME=value anywhere in the line and steps over what does not fit, so the tag needs no
// removal first. In "#EXT-X-KEY:METHOD=NONE" the '#', the name "EXT-X-KEY" and the ':' are
// skipped, then METHOD is read. Only a broken limit gives nullopt; a malformed attribute is just
// left out.
std::optional<Attributes> attributes(std::string_view line) {
  if (line.size() > kMaxAttributeLine) return std::nullopt;
  Attributes map;
  int count = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t name_end = at;
    while (name_end < line.size() && name_char(line[name_end]))
      ++name_end;
    // Moves on by at least one character, which guarantees that the loop ends.
    const auto skip = [&] { at = name_end == at ? at + 1 : name_end; };
    // The length test comes before the '=' test, so the index stays in range and at least one
    // character follows the sign.
    if (name_end == at || name_end + 1 >= line.size() || line[name_end] != '=') {
      skip();
      continue;
    }
    const std::size_t value_start = name_end + 1;
    std::string_view value;
    std::size_t next = 0;
    if (line[value_start] == '"') {
      const auto close = line.find('"', value_start + 1);
      // A quoted value must be closed, not empty, and followed by a comma or the end of the line.
      // Commas inside the quotes belong to it.
      if (close == std::string_view::npos || close == value_start + 1 ||
          (close + 1 < line.size() && line[close + 1] != ',')) {
        skip();
        continue;
      }
      value = line.substr(value_start + 1, close - value_start - 1);
      // Passes the quote and the comma; landing beyond the end simply stops the loop.
      next = close + 2;
    } else {
      auto stop = line.find(',', value_start);
      if (stop == std::string_view::npos) stop = line.size();
      value = line.substr(value_start, stop - value_start);
      if (value.empty() || value.find('"') != std::string_view::npos) {
        skip();
        continue;
      }
      next = stop + 1;
    }
    // Repeated names count towards the limit as well, although the map keeps only the last value
    // of each.
    if (++count > kMaxAttributes) return std::nullopt;
    map.insert_or_assign(std::string(line.substr(at, name_end - at)), std::string(value));
    at = next;
  }
  return map;
}

bool drm(std::string_view text, std::span<const std::string_view> lines) {
  for (const std::string_view marker :
       {"skd://", "com.apple.streamingkeydelivery", "com.microsoft.playready", "#EXT-X-FAXS-CM:"}) {
    if (text.find(marker) != std::string_view::npos) return true;
  }
  for (const auto line : lines) {
    if (!line.starts_with("#EXT-X-KEY:") && !line.starts_with("#EXT-X-SESSION-KEY:")) continue;
    const auto map = attributes(line);
    // A key line whose attributes exceed the limits counts as protected, since its method cannot
    // be ruled out.
    if (!map) return true;
    if (const auto method = map->find("METHOD");
        method != map->end() && method->second.starts_with("SAMPLE-AES")) {
      return true;
    }
    // A missing KEYFORMAT passes, the same as "identity".
    if (const auto format = map->find("KEYFORMAT");
        format != map->end() && format->second != "identity") {
      return true;
    }
  }
  return false;
}

// The title is the last path segment without its final extension: "/a/show.v2.m3u8" gives
// "show.v2". Slashes at the end of the path are ignored.
std::optional<std::string> title_of(const url::Url& address) {
  std::string_view path = address.path();
  const auto first = path.find_first_not_of('/');
  if (first == std::string_view::npos) return std::nullopt;
  path = path.substr(first, path.find_last_not_of('/') - first + 1);
  std::string_view segment = path.substr(path.rfind('/') + 1);
  if (const auto dot = segment.rfind('.'); dot != std::string_view::npos) {
    // A segment with nothing but dots before its last dot stays whole, so ".m3u8" does not become
    // an empty title.
    if (segment.substr(0, dot).find_first_not_of('.') != std::string_view::npos) {
      segment = segment.substr(0, dot);
    }
  }
  // Decoding comes after the splitting, so an encoded slash or dot does not act as a separator. It
  // can also produce bytes that are not UTF-8, hence the check that follows.
  std::string decoded = url::percent_decode(segment);
  if (!kiln_text::valid_utf8(decoded) || kiln_text::trim_unicode(decoded).empty()) {
    return std::nullopt;
  }
  return decoded;
}

Origin origin(const url::Url& address) {
  Origin out{.scheme = address.scheme(), .host = std::nullopt, .port = address.port()};
  if (!address.host().empty()) out.host = address.host();
  // Filling in the scheme's known port makes an address with that port written out equal to one
  // without it.
  if (!out.port) {
    if (const auto known = url::default_port(address.scheme()); known != 0) out.port = known;
  }
  return out;
}

// Spaces, quotes, backslashes and non-ASCII bytes fail. A '%' passes without a look at what
// follows it.
bool plain_address(std::string_view text) {
  constexpr std::string_view kMarks = "-._~:/?#[]@!$&'()*+,;=%";
  for (const char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !ascii_digit(c) && kMarks.find(c) == std::string_view::npos) return false;
  }
  return true;
}

std::optional<url::Url> address_in(const url::Url& base, std::string_view text) {
  if (text.empty() || !plain_address(text)) return std::nullopt;
  auto joined = base.join(text);
  // The scheme is checked after joining, because the text may be a full address that replaces the
  // base.
  if (!joined || (joined->scheme() != "http" && joined->scheme() != "https")) return std::nullopt;
  return std::move(*joined);
}

// Finds the first known video and the first known audio codec in a comma list. A list with neither
// is nullopt, unless it has exactly two items.
Reading<CodecPair> codecs(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  if (!all_ascii(*text)) return std::unexpected(Refused{});
  std::vector<std::string_view> items;
  for (const auto item : split(trim_commas(kiln_text::trim_ascii(*text)), ',')) {
    if (const auto trimmed = kiln_text::trim_ascii(item); !trimmed.empty()) {
      items.push_back(trimmed);
    }
  }
  if (items.empty()) return std::nullopt;
  std::optional<std::string> vcodec;
  std::optional<std::string> acodec;
  for (const auto item : items) {
    const auto dot = item.find('.');
    // Only the part before the first dot is lowered. The padded form serves recognition alone; the
    // result keeps its zeros, so "AV01.0.05M.08" is stored as "av01.0.05M.08".
    std::string full = kiln_text::ascii_lower(item.substr(0, dot));
    if (dot != std::string_view::npos) full += item.substr(dot);
    const std::string padded = without_padding(full);
    const auto parts = split(padded, '.');
    const auto kind = parts.front();
    if (one_of(kVideoCodecs, kind)) {
      if (vcodec) continue;
      // Tested on the unpadded parts: "vp09.02.10" splits into "vp9", "2" and "10" and is refused.
      if ((kind == "av1" && parts.size() >= 4 && parts[3] == "10") ||
          (kind == "vp9" && parts.size() >= 2 && parts[1] == "2") || kind == "dvh1" ||
          kind == "dvhe") {
        return std::unexpected(Refused{});
      }
      vcodec = std::move(full);
    } else if (one_of(kAudioCodecs, kind)) {
      if (!acodec) acodec = std::move(full);
    } else if (one_of(kSubtitleCodecs, kind)) {
      return std::unexpected(Refused{});
    }
  }
  if (vcodec || acodec) {
    // A side that was not found is written as "none", which differs from a list that tells
    // nothing.
    return CodecPair{.vcodec = vcodec.value_or("none"), .acodec = acodec.value_or("none")};
  }
  // Two unknown items are taken by position, video first, exactly as written.
  if (items.size() == 2) {
    return CodecPair{.vcodec = std::string(items[0]), .acodec = std::string(items[1])};
  }
  return std::nullopt;
}

// Takes the first pair of digit runs joined by an x, wherever it stands: "v2 640x360" passes over
// the 2 and gives 640 by 360.
Reading<Resolution> resolution(std::string_view text) {
  if (!all_ascii(text)) return std::unexpected(Refused{});
  const auto digits_from = [&](std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && ascii_digit(text[end]))
      ++end;
    return end;
  };
  std::size_t at = 0;
  while (at < text.size()) {
    if (!ascii_digit(text[at])) {
      ++at;
      continue;
    }
    const std::size_t end = digits_from(at);
    if (end + 1 < text.size() && (text[end] == 'x' || text[end] == 'X') &&
        ascii_digit(text[end + 1])) {
      const std::size_t height_end = digits_from(end + 1);
      Resolution out;
      const auto [w_end, w_error] = std::from_chars(text.data() + at, text.data() + end, out.width);
      const auto [h_end, h_error] =
          std::from_chars(text.data() + end + 1, text.data() + height_end, out.height);
      // Both ranges hold only digits, so an error here means a number too large for its field.
      if (w_error != std::errc{} || h_error != std::errc{}) return std::unexpected(Refused{});
      return out;
    }
    at = end;
  }
  return std::nullopt;
}

Reading<double> py_float(std::string_view text) {
  text = kiln_text::trim_unicode(text);
  if (!all_ascii(text) || text.find('_') != std::string_view::npos) {
    return std::unexpected(Refused{});
  }
  if (!float_syntax(text)) return std::nullopt;
  // from_chars does not accept a plus sign, so the sign is taken off here and put back at the end.
  // overflows also relies on getting no sign.
  const bool negative = text.starts_with('-');
  if (text.starts_with('+') || negative) text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // The same error code stands for too large and too small; the first is refused and the second
    // becomes zero.
    if (overflows(text)) return std::unexpected(Refused{});
    value = 0;
  } else if (error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  // The words for infinity and not-a-number pass the syntax check and are stopped here.
  if (!std::isfinite(value)) return std::unexpected(Refused{});
  return negative ? -value : value;
}

}  // namespace jvr_tools::manifest
