#pragma once

#include <algorithm>
#include <string_view>

#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::model {

// Whether the row's log holds a line of exactly that text.
inline bool noted(const Item& row, std::string_view text) {
  return std::ranges::any_of(row.log, [&](const auto& line) { return line.text == text; });
}

}  // namespace skerrydownloadmanager::model
