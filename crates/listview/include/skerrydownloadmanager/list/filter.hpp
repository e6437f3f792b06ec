#pragma once
// The download list's column filters and how a row is matched against them.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace skerrydownloadmanager::list {

inline constexpr std::size_t kColumns = 13;

struct Filter {
  // The accepted value words of a value column; empty lets no row pass.
  struct Values {
    std::vector<std::string> words;
    bool operator==(const Values&) const = default;
  };
  // A non-empty text the cell must contain, in any letter case.
  struct Contains {
    std::string text;
    bool operator==(const Contains&) const = default;
  };

  std::variant<Values, Contains> value;

  bool operator==(const Filter&) const = default;
};

// The value words of a value column, in the order the filter box lists them; empty for a
// text column.
std::span<const std::string_view> filter_values(std::size_t column);

// `cell` is the column's cell text, `value` the row's value word for a value column.
bool matches(const Filter& filter, std::string_view cell, std::string_view value);

// Full Unicode lower-casing (root locale).
std::string lower(std::string_view text);

}  // namespace skerrydownloadmanager::list
