/*
 * Turns the data of a drop into addresses or local file paths. The read function asks the caller's
 * fetch for one offered type after another, decodes the bytes to text, splits it at whitespace and
 * sorts the words. Web, FTP and magnet addresses end the search at the first type that has any;
 * file paths are gathered over the types and returned only when no address turned up.
 */
#include <algorithm>
#include <cctype>

#include "jvr_platform/drops.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/hex.hpp"

namespace jvr_platform::drops {
namespace {

// The words are views into the text, which must outlive them.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
      ++i;
    const std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
      ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

bool is_address(std::string_view word) {
  for (std::string_view scheme : {"http://", "https://", "ftp://", "ftps://", "magnet:"})
    if (kiln_text::starts_with_ascii(word, scheme)) return true;
  return false;
}

// file:///a%20b and file://localhost/a give /a b and /a; other hosts are not ours.
std::optional<std::string> file_path(std::string_view uri) {
  if (!kiln_text::starts_with_ascii(uri, "file://")) return std::nullopt;
  std::string_view rest = uri.substr(7);
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  rest = rest.substr(slash);
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A percent sign without two hex digits after it is kept as an ordinary character.
    if (rest[i] == '%' && i + 2 < rest.size() && kiln_text::hex_value(rest[i + 1]) >= 0 &&
        kiln_text::hex_value(rest[i + 2]) >= 0) {
      // Yields one raw byte: %41 gives 4 * 16 + 1 = 65, the letter A. A UTF-8 character escaped as
      // several bytes comes together again in the path.
      path += char(kiln_text::hex_value(rest[i + 1]) * 16 + kiln_text::hex_value(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // A NUL would cut the path short further on.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

// Writes the lead byte with the length mark, then six bits per following byte: U+20AC becomes E2
// 82 AC. The caller has already replaced surrogates.
void put_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18);
    out += char(0x80 | (c >> 12 & 0x3F));
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Up to the first NUL; unpaired halves become U+FFFD.
std::string utf16le_to_utf8(std::string_view bytes) {
  // Low byte first. Reads bytes i and i + 1, so callers check the range before they ask.
  const auto unit = [&](std::size_t i) {
    return std::uint32_t(static_cast<unsigned char>(bytes[i])) |
           std::uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8;
  };
  std::string out;
  // A single byte left over at the end is ignored.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t c = unit(i);
    if (c == 0) break;
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) < 0xE000) {
      // Each half carries ten bits: D83D DE00 gives 10000 + F400 + 200 = 1F600, all in hex. The
      // second half is skipped along with the first.
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    put_utf8(out, c);
  }
  return out;
}

}  // namespace

std::string decode(std::string_view type, std::string_view bytes) {
  if (type == "text/x-moz-url") return utf16le_to_utf8(bytes);
  // Without a NUL, find gives npos and substr takes everything.
  return std::string(bytes.substr(0, bytes.find('\0')));
}

std::vector<std::string> read(
    const std::vector<std::string>& offered,
    const std::function<std::optional<std::string>(std::string_view)>& fetch) {
  std::vector<std::string> files;
  // The order of kTypes decides, not the order in which the source offers its types.
  for (std::string_view type : kTypes) {
    if (std::ranges::find(offered, type) == offered.end()) continue;
    const std::optional<std::string> bytes = fetch(type);
    // A type that could not be fetched does not end the search; the next one is tried.
    if (!bytes) continue;
    const std::string text = decode(type, *bytes);
    std::vector<std::string> kept;
    for (std::string_view w : words(text)) {
      if (is_address(w)) kept.emplace_back(w);
      // Sources often offer the same file under several types, so a path already gathered is not
      // added twice.
      if (auto path = file_path(w); path && std::ranges::find(files, *path) == files.end())
        files.push_back(std::move(*path));
    }
    // Addresses win over paths gathered so far, which are left out of the result.
    if (!kept.empty()) return kept;
  }
  return files;
}

}  // namespace jvr_platform::drops
