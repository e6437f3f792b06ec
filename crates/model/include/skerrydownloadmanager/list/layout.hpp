#pragma once
// The download list's column layout as the list file keeps it under "columns". The record
// checks no lengths or ranges: the list view decides what a read layout is worth.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace skerrydownloadmanager::list {

struct Layout {
  std::vector<std::uint64_t> order;                    // column ids, left to right
  std::vector<float> widths;                           // by column id; NaN where none was given
  std::vector<bool> visible;                           // by column id
  std::optional<std::pair<std::uint64_t, bool>> sort;  // column, ascending
  std::optional<bool> status_fits;

  bool operator==(const Layout&) const = default;
};

}  // namespace skerrydownloadmanager::list
