/*
 * Decides whether names from a torrent or typed by the user may be used on disk. unsafe_part
 * judges one path part and is the core of the rest: check_for runs it over a torrent's file list
 * and adds the letter case test, while check_relative_path and check_single_name run it over typed
 * text. Each check stops at its first problem and returns it as UnsafeName with the name
 * concerned.
 */
#include "jvr_torrent/names.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <set>

#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_torrent::names {

namespace {

bool separator_or_control(char32_t c) {
  return c == U'/' || c == U'\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool windows_reserved(char32_t c) {
  return c == U':' || c == U'<' || c == U'>' || c == U'"' || c == U'|' || c == U'?' || c == U'*';
}

template <class Test>
bool any_char(std::string_view text, Test test) {
  // Walks code points, not bytes: the second UTF-8 byte of "É" is 0x89, which a bytewise test
  // would take for a control character.
  for (std::size_t at = 0; at < text.size();) {
    const auto point = kiln_text::code_point_at(text, at);
    if (test(point.value)) return true;
    at += point.length;
  }
  return false;
}

bool device_stem(std::string_view part) {
  // Only the text before the first dot counts, without trailing white space and in upper case, so
  // "nul .txt" is tested as "NUL". Without a dot, find gives npos and min cuts it to the whole
  // length.
  const std::string stem = kiln_text::ascii_upper(
      kiln_text::trim_unicode_end(part.substr(0, std::min(part.find('.'), part.size()))));
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" ||
      stem == "CONOUT$") {
    return true;
  }
  if (!stem.starts_with("COM") && !stem.starts_with("LPT")) return false;
  const std::string_view rest = std::string_view(stem).substr(3);
  // One digit must follow, so "COM1" is a device while "COM" and "COM10" pass.
  if (rest.size() == 1) return rest[0] >= '0' && rest[0] <= '9';
  // The superscript digits take two bytes each in UTF-8, so the length test above doesn't catch
  // them.
  return rest == "\u00B9" || rest == "\u00B2" || rest == "\u00B3";
}

}  // namespace

// The order decides which reason is given: "." also ends with a dot, but is reported as
// kEmptyOrDots. The returned view points at a constant and stays valid.
std::optional<std::string_view> unsafe_part(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return kEmptyOrDots;
  if (any_char(part, separator_or_control)) return kSeparator;
  if (any_char(part, windows_reserved)) return kWindowsChar;
  if (part.ends_with('.') || part.ends_with(' ')) return kTrailingDot;
  if (device_stem(part)) return kDevice;
  return std::nullopt;
}

std::string lower(std::string_view text) {
  icu::UnicodeString wide = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result independent of the system's language; Turkish rules would
  // lower "I" differently.
  wide.toLower(icu::Locale::getRoot());
  std::string out;
  wide.toUTF8String(out);
  return out;
}

std::expected<void, TorrentError> check_for(const std::vector<Listed>& files) {
  std::set<std::string, std::less<>> seen;
  for (const auto& file : files) {
    if (file.padding) continue;
    // Joined before any test, so an error can show the file's full path.
    std::string joined;
    for (std::size_t i = 0; i < file.parts.size(); ++i) {
      if (i > 0) joined += '/';
      joined += file.parts[i];
    }
    if (file.parts.empty()) return std::unexpected(TorrentError::UnsafeName{joined, kNoName});
    for (const auto& part : file.parts) {
      if (const auto why = unsafe_part(part)) {
        return std::unexpected(TorrentError::UnsafeName{joined, *why});
      }
    }
    // insert reports false when the lower-cased path was already there, as with "Readme.txt" and
    // "README.TXT". Two identical paths are refused the same way.
    if (!seen.insert(lower(joined)).second) {
      return std::unexpected(TorrentError::UnsafeName{joined, kCaseClash});
    }
  }
  return {};
}

}  // namespace jvr_torrent::names

namespace jvr_torrent {

namespace {

std::vector<std::string_view> path_pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // Runs one step past the end to add the last piece. Even an empty text yields one piece, which
  // not_plainly_relative needs for front(). "a//b" gives an empty middle piece, refused later by
  // unsafe_part.
  for (std::size_t at = 0; at <= text.size(); ++at) {
    if (at == text.size() || text[at] == '/' || text[at] == '\\') {
      pieces.push_back(text.substr(start, at - start));
      start = at + 1;
    }
  }
  return pieces;
}

// What a Windows reading of the path finds besides plain names: a root, a drive or other
// prefix, a "." at its start or a ".." anywhere. A "." further in is dropped by that reading.
bool not_plainly_relative(std::string_view text, const std::vector<std::string_view>& pieces) {
  if (text.starts_with('/') || text.starts_with('\\')) return true;
  if (pieces.front().size() >= 2 && pieces.front()[1] == ':') return true;
  if (pieces.front() == ".") return true;
  for (const auto piece : pieces) {
    if (piece == "..") return true;
  }
  return false;
}

}  // namespace

std::expected<void, TorrentError> check_relative_path(std::string_view path) {
  // The pieces are views into this string, so it must outlive them.
  const std::string text = kiln_text::lossy_utf8(path);
  const auto pieces = path_pieces(text);
  if (not_plainly_relative(text, pieces)) {
    return std::unexpected(TorrentError::UnsafeName{text, names::kEmptyOrDots});
  }
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) joined += '/';
    joined += pieces[i];
  }
  // A "." further in, as in "a/./b", gets past the test above and is refused here.
  for (const auto piece : pieces) {
    if (const auto why = names::unsafe_part(piece)) {
      return std::unexpected(TorrentError::UnsafeName{joined, *why});
    }
  }
  return {};
}

std::expected<void, TorrentError> check_single_name(std::string_view name, bool whole) {
  const std::string text(name);
  // These two tests repeat part of unsafe_part and change only which reason comes first: "a/b:"
  // reports the Windows character when whole, otherwise the separator.
  if (whole) {
    if (names::any_char(name, names::windows_reserved)) {
      return std::unexpected(TorrentError::UnsafeName{text, names::kWindowsChar});
    }
    if (name.ends_with('.') || name.ends_with(' ')) {
      return std::unexpected(TorrentError::UnsafeName{text, names::kTrailingDot});
    }
  }
  if (const auto why = names::unsafe_part(name)) {
    return std::unexpected(TorrentError::UnsafeName{text, *why});
  }
  return {};
}

}  // namespace jvr_torrent
