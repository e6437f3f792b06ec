#include "jvr_engine/naming/derive.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_engine/naming/undot.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"
#include "naming/text.hpp"
#include "naming/words.hpp"

namespace jvr_engine::naming {
namespace {

using kiln_text::ascii_lower;
using kiln_text::same_ascii;
using kiln_text::valid_utf8;

struct TypeRow {
  std::string_view type;
  std::string_view ext;
};

constexpr std::array<TypeRow, 44> kTypes = {{
    {"video/mp4", "mp4"},
    {"video/x-m4v", "m4v"},
    {"video/webm", "webm"},
    {"video/x-matroska", "mkv"},
    {"video/quicktime", "mov"},
    {"video/x-msvideo", "avi"},
    {"video/avi", "avi"},
    {"video/x-ms-wmv", "wmv"},
    {"video/x-flv", "flv"},
    {"video/mpeg", "mpg"},
    {"video/mp2t", "ts"},
    {"video/3gpp", "3gp"},
    {"video/3gpp2", "3g2"},
    {"video/ogg", "ogv"},
    {"audio/mpeg", "mp3"},
    {"audio/mp3", "mp3"},
    {"audio/mp4", "m4a"},
    {"audio/x-m4a", "m4a"},
    {"audio/aac", "aac"},
    {"audio/aacp", "aac"},
    {"audio/webm", "weba"},
    {"audio/ogg", "ogg"},
    {"audio/opus", "opus"},
    {"audio/flac", "flac"},
    {"audio/x-flac", "flac"},
    {"audio/wav", "wav"},
    {"audio/x-wav", "wav"},
    {"audio/wave", "wav"},
    {"audio/x-ms-wma", "wma"},
    {"application/ogg", "ogg"},
    {"image/jpeg", "jpg"},
    {"image/png", "png"},
    {"image/gif", "gif"},
    {"image/webp", "webp"},
    {"image/avif", "avif"},
    {"application/pdf", "pdf"},
    {"application/epub+zip", "epub"},
    {"application/zip", "zip"},
    {"application/x-zip-compressed", "zip"},
    {"application/x-7z-compressed", "7z"},
    {"application/vnd.rar", "rar"},
    {"application/x-rar-compressed", "rar"},
    {"application/gzip", "gz"},
    {"application/x-gzip", "gz"},
}};

constexpr std::array<std::string_view, 18> kScripts = {
    "php", "php3", "php4", "php5",   "phtml", "asp", "aspx", "ashx", "axd",
    "jsp", "jspx", "do",   "action", "cgi",   "pl",  "cfm",  "py",   "rb"};
constexpr std::array<std::string_view, 5> kPages = {"htm", "html", "xhtml", "shtml", "dhtml"};

template <std::size_t N>
bool listed(std::string_view ext, const std::array<std::string_view, N>& list) {
  std::string lower = ascii_lower(ext);
  return std::ranges::find(list, std::string_view(lower)) != list.end();
}

// The last piece after any "/" or "\": a name cannot bring its folders along.
std::string_view last_piece(std::string_view name) {
  auto slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::vector<std::pair<std::string, std::string>> parameters(std::string_view s) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    std::string name;
    while (i < n && s[i] != '=') {
      if (s[i] == ';') {
        name.clear();
      } else {
        name.push_back(s[i]);
      }
      ++i;
    }
    if (i >= n) {
      auto trimmed = kiln_text::trim_unicode(name);
      if (!trimmed.empty()) pairs.emplace_back(std::string(trimmed), std::string());
      break;
    }
    ++i;
    while (i < n && (s[i] == ' ' || s[i] == '\t'))
      ++i;
    std::string value;
    if (i < n && s[i] == '"') {
      ++i;
      while (i < n && s[i] != '"') {
        if (s[i] == '\\') {
          ++i;
          if (i < n) value.push_back(s[i]);
        } else {
          value.push_back(s[i]);
        }
        ++i;
      }
      while (i < n && s[i] != ';')
        ++i;
      if (i < n) ++i;
    } else {
      while (i < n && s[i] != ';')
        value.push_back(s[i++]);
      if (i < n) ++i;
      std::string_view kept = kiln_text::trim_unicode(value);
      value.resize(
          kept.empty() ? 0 : static_cast<std::size_t>(kept.data() + kept.size() - value.data()));
    }
    auto trimmed = kiln_text::trim_unicode(name);
    if (!trimmed.empty()) pairs.emplace_back(std::string(trimmed), std::move(value));
  }
  return pairs;
}

std::optional<std::string> extended_value(std::string_view value) {
  auto first = value.find('\'');
  if (first == std::string_view::npos) return std::nullopt;
  auto second = value.find('\'', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string charset = ascii_lower(kiln_text::trim_unicode(value.substr(0, first)));
  std::string bytes = percent_bytes(kiln_text::trim_unicode(value.substr(second + 1)));
  std::string text;
  if (charset == "utf-8" || charset == "utf8") {
    if (!valid_utf8(bytes)) return std::nullopt;
    text = std::move(bytes);
  } else if (charset == "iso-8859-1" || charset == "iso_8859-1" || charset == "latin1" ||
             charset == "us-ascii") {
    std::u32string wide;
    for (char c : bytes)
      wide.push_back(static_cast<unsigned char>(c));
    text = encode(wide);
  } else {
    return std::nullopt;
  }
  if (blank(text)) return std::nullopt;
  return text;
}

// Tabs, breaks and characters a file name cannot hold become single spaces; 150 characters.
std::string clean_title(std::string_view title) {
  std::u32string kept;
  for (char32_t c : decode(title)) {
    if (is_format_char(c)) continue;
    bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    bool refused = std::u32string_view(U"<>:\"/\\|?*").find(c) != std::u32string_view::npos;
    kept.push_back(control || refused ? U' ' : c);
  }
  std::u32string joined;
  bool pending_space = false;
  for (char32_t c : kept) {
    if (kiln_text::unicode_space(c)) {
      pending_space = !joined.empty();
      continue;
    }
    if (pending_space) joined.push_back(U' ');
    pending_space = false;
    joined.push_back(c);
  }
  if (joined.size() > 150) joined.resize(150);
  while (!joined.empty() && (joined.back() == U'.' || joined.back() == U' '))
    joined.pop_back();
  return encode(joined);
}

bool looks_generated(std::string_view stem) {
  auto chars = decode(stem);
  if (chars.size() < 24) return false;
  std::size_t dashes = 0;
  for (char32_t c : chars) {
    bool alnum = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    if (c == U'-' || c == U'_') {
      ++dashes;
    } else if (!alnum && c != U'=') {
      return false;
    }
  }
  return dashes < 3;
}

}  // namespace

NameParts split_extension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size() ||
      has_white(name.substr(dot + 1))) {
    return {std::string(name), std::nullopt};
  }
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

bool is_script_name(std::string_view name) {
  auto ext = split_extension(name).extension;
  return ext && listed(*ext, kScripts);
}

bool names_nothing(std::string_view name) {
  return !split_extension(name).extension || is_script_name(name);
}

bool untyped(std::string_view name) {
  auto ext = split_extension(name).extension;
  return !ext || listed(*ext, kScripts) || listed(*ext, kPages);
}

bool is_typed_extension(std::string_view extension) {
  return std::ranges::any_of(kTypes,
                             [&](const TypeRow& row) { return same_ascii(row.ext, extension); });
}

std::optional<std::string> type_extension(std::string_view content_type) {
  std::string_view type = kiln_text::trim_unicode(content_type.substr(0, content_type.find(';')));
  for (const TypeRow& row : kTypes) {
    if (same_ascii(row.type, type)) return std::string(row.ext);
  }
  return std::nullopt;
}

std::vector<std::string_view> media_extensions() {
  std::vector<std::string_view> out;
  for (const TypeRow& row : kTypes) {
    const bool media = row.type.starts_with("video/") || row.type.starts_with("audio/") ||
                       row.type == "application/ogg";
    if (media && std::ranges::find(out, row.ext) == out.end()) out.push_back(row.ext);
  }
  return out;
}

std::optional<std::string> disposition_name(std::string_view value) {
  std::string_view text;
  auto semicolon = value.find(';');
  if (semicolon != std::string_view::npos) {
    bool typeless = value.substr(0, semicolon).find('=') != std::string_view::npos;
    text = typeless ? value : value.substr(semicolon + 1);
  } else if (value.find('=') != std::string_view::npos) {
    text = value;
  } else {
    return std::nullopt;
  }
  auto pairs = parameters(text);
  auto extended =
      std::ranges::find_if(pairs, [](const auto& p) { return same_ascii(p.first, "filename*"); });
  if (extended != pairs.end()) {
    if (auto name = extended_value(extended->second)) return name;
  }
  auto plain =
      std::ranges::find_if(pairs, [](const auto& p) { return same_ascii(p.first, "filename"); });
  if (plain == pairs.end()) return std::nullopt;
  std::string name = plain->second;
  if (name.find('%') != std::string::npos) {
    std::string decoded = percent_bytes(name);
    bool non_ascii =
        std::ranges::any_of(decoded, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (non_ascii && valid_utf8(decoded)) name = std::move(decoded);
  }
  if (blank(name)) return std::nullopt;
  return name;
}

std::string last_segment(const url::Url& address) {
  if (address.opaque()) return std::string();
  std::string_view path = address.path();
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string();
  return lossy(percent_bytes(path.substr(slash + 1)));
}

std::optional<std::string> query_file_name(const url::Url& address) {
  if (!address.query()) return std::nullopt;
  for (const auto& [key, raw] : url::query_pairs(*address.query())) {
    if (!same_ascii(key, "file") && !same_ascii(key, "filename")) continue;
    std::string value = lossy(raw);
    std::string_view piece = kiln_text::trim_unicode(last_piece(kiln_text::trim_unicode(value)));
    NameParts parts = split_extension(piece);
    if (parts.extension && !blank(parts.stem) && is_typed_extension(*parts.extension)) {
      return std::string(piece);
    }
  }
  return std::nullopt;
}

std::string address_name(const url::Url& address) {
  std::string segment = last_segment(address);
  if (names_nothing(segment)) {
    if (auto query = query_file_name(address)) return *query;
  }
  return segment;
}

std::string answer_name(const url::Url& address, const NameHints& hints) {
  if (hints.disposition) {
    if (auto name = disposition_name(*hints.disposition)) {
      return undotted(sanitize(last_piece(*name)));
    }
  }
  std::string name = last_segment(address);
  bool from_query = false;
  if (names_nothing(name)) {
    if (auto query = query_file_name(address)) {
      name = *query;
      from_query = true;
    }
  }
  std::optional<std::string> added;
  if (untyped(name)) {
    if (hints.content_type) added = type_extension(*hints.content_type);
    if (!added && hints.sniffed && is_typed_extension(*hints.sniffed)) {
      added = std::string(*hints.sniffed);
    }
  }
  NameParts parts = split_extension(name);
  std::optional<std::string> title;
  if (hints.title && !from_query) {
    std::string cleaned = clean_title(*hints.title);
    if (!cleaned.empty() &&
        (!parts.extension || looks_generated(parts.stem) || is_script_name(name))) {
      title = std::move(cleaned);
    }
  }
  std::string base = title ? *title : (blank(parts.stem) ? std::string("download") : parts.stem);
  const std::optional<std::string>& ext = added ? added : parts.extension;
  return undotted(sanitize(ext ? base + "." + *ext : base));
}

}  // namespace jvr_engine::naming
