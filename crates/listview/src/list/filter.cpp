/*
 * Names the words a value column can be filtered by and tests one row against one filter: a Values
 * filter looks for the row's value word, a Contains filter searches the cell text.
 */
#include "skerrydownloadmanager/list/filter.hpp"

#include <algorithm>
#include <cstdint>

#include "kiln_i18n/case.hpp"

namespace skerrydownloadmanager::list {
namespace {

// The spellings must equal what value_word returns for a row, or a ticked word would match
// nothing.
constexpr std::array<std::string_view, 2> kQueueWords = {"In a queue", "Not in a queue"};
constexpr std::array<std::string_view, 5> kStatusWords = {"Downloading", "Stopped", "Waiting",
                                                          "Complete", "Error"};
constexpr std::array<std::string_view, 2> kSourceWords = {"Web", "Torrent"};

}  // namespace

std::span<const std::string_view> filter_values(std::size_t column) {
  switch (column) {
    case 1:
      return kQueueWords;
    case 3:
      return kStatusWords;
    case 9:
      return kSourceWords;
    default:
      return {};
  }
}

std::string lower(std::string_view text) {
  return kiln_i18n::unicode_lower(text);
}

bool matches(const Filter& filter, std::string_view cell, std::string_view value) {
  if (const auto* values = std::get_if<Filter::Values>(&filter.value)) {
    return std::ranges::find(values->words, value) != values->words.end();
  }
  const auto& contains = std::get<Filter::Contains>(filter.value);
  // Both sides are lower-cased, so "ISO" finds "disk.iso".
  return lower(cell).find(lower(contains.text)) != std::string::npos;
}

}  // namespace skerrydownloadmanager::list
