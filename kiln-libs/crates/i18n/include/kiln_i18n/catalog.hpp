#pragma once
// The text format of one translation catalog: rows of context, source text and translation
// separated by TAB, and the reader that turns a catalog into a look-up map.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kiln_i18n {

// Heterogeneous hashing so that a look-up by string_view never allocates.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept {
    return std::hash<std::string_view>{}(s);
  }
};
template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

// A parsed catalog: context → source text → translation, and the problems met reading it.
struct Parsed {
  TextMap<TextMap<std::string>> map;
  std::vector<std::string> problems;

  // The translation of (context, source), or null.
  const std::string* find(std::string_view context, std::string_view source) const;
};

namespace catalog {

struct Entry {
  std::string context;
  std::string source;
  std::string translation;
  bool operator==(const Entry&) const = default;
};

// One row with its checks; `forms` is how many forms a "@plural" row must have.
std::expected<Entry, std::string> parse_row(std::string_view row, std::size_t forms);

// Undoes "\\", "\n" and "\t" in one column.
std::expected<std::string, std::string> unescape(std::string_view column);

// The inverse of `unescape`, for writers of catalog files.
std::string escape(std::string_view text);

// The "{name}" placeholder names of a text, sorted by byte order, repeats kept.
std::vector<std::string_view> placeholders(std::string_view text);

std::expected<void, std::string> check_plural(std::string_view source, std::string_view translation,
                                              std::size_t forms);

// Reads a whole catalog text; every problem is "line {}: {}".
Parsed parse(std::string_view text, std::size_t forms);

}  // namespace catalog
}  // namespace kiln_i18n
