#pragma once
// One displayed row of the download list: the texts of all its columns.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "skerrydownloadmanager/list/filter.hpp"

namespace skerrydownloadmanager::list {

// The texts of a row's columns one after another in one buffer: a row kept for a long list
// pays for its texts, not for a string per column (most columns of most rows are empty).
class Cells {
 public:
  Cells() = default;
  explicit Cells(const std::array<std::string, kColumns>& texts);

  std::string_view operator[](std::size_t column) const {
    const std::uint32_t begin = column == 0 ? 0 : ends_[column - 1];
    return std::string_view(text_).substr(begin, ends_[column] - begin);
  }
  void set(std::size_t column, std::string_view text);

  bool operator==(const Cells&) const = default;

 private:
  std::string text_;
  std::array<std::uint32_t, kColumns> ends_{};  // where each column's text ends in `text_`
};

struct Row {
  std::string icon_key;  // the file name's extension in lower case
  Cells cells;
  std::string status_kind;  // "Waiting", "Downloading", "Stopped", "Complete" or "Error"
  std::optional<std::string> status_detail;
  bool queued = false;

  bool operator==(const Row&) const = default;
};

// The rows a frame of the list shows, in display order: texts kept by their owner between
// frames, never copied into a frame.
using Rows = std::span<const Row* const>;

// The text after the last dot of the file name in ASCII lower case; empty without a dot or
// when the dot ends the name.
std::string icon_key(std::string_view file_name);

// The row's value for a value column (1, 3, 9); empty for a text column.
std::string_view value_word(const Row& row, std::size_t column);

// Whether the row passes every filter of a visible column.
bool passes(const Row& row, const std::array<std::optional<Filter>, kColumns>& filters,
            const std::array<bool, kColumns>& visible);

}  // namespace skerrydownloadmanager::list
