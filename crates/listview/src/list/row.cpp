/*
 * Packs a row's column texts into one string with an end offset per column, and decides from the
 * row's cells, queue flag and status kind whether it passes the filters.
 */
#include "skerrydownloadmanager/list/row.hpp"

namespace skerrydownloadmanager::list {

Cells::Cells(const std::array<std::string, kColumns>& texts) {
  std::size_t size = 0;
  for (const auto& text : texts)
    size += text.size();
  text_.reserve(size);
  for (std::size_t column = 0; column < kColumns; ++column) {
    text_ += texts[column];
    ends_[column] = static_cast<std::uint32_t>(text_.size());
  }
}

void Cells::set(std::size_t column, std::string_view text) {
  const std::uint32_t begin = column == 0 ? 0 : ends_[column - 1];
  const std::uint32_t was = ends_[column] - begin;
  text_.replace(begin, was, text);
  // This column and all later ones shift by the change in length: with ends 2 and 4, setting
  // column 0 to three characters gives 3 and 5.
  for (std::size_t later = column; later < kColumns; ++later)
    ends_[later] = ends_[later] - was + static_cast<std::uint32_t>(text.size());
}

std::string icon_key(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  // "a.tar.GZ" gives "gz"; "name" and "name." give an empty key.
  if (dot == std::string_view::npos || dot + 1 == file_name.size()) return {};
  std::string key(file_name.substr(dot + 1));
  for (auto& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

std::string_view value_word(const Row& row, std::size_t column) {
  switch (column) {
    case 1:
      return row.queued ? "In a queue" : "Not in a queue";
    case 3:
      return row.status_kind;
    case 9:
      // The cell text itself is the value word, so a Source filter matches only cells that read
      // exactly "Web" or "Torrent".
      return row.cells[9];
    default:
      return {};
  }
}

bool passes(const Row& row, const std::array<std::optional<Filter>, kColumns>& filters,
            const std::array<bool, kColumns>& visible) {
  for (std::size_t column = 0; column < kColumns; ++column) {
    // A filter on a hidden column is kept but has no effect until the column is shown again.
    if (!visible[column] || !filters[column]) continue;
    if (!matches(*filters[column], row.cells[column], value_word(row, column))) return false;
  }
  return true;
}

}  // namespace skerrydownloadmanager::list
