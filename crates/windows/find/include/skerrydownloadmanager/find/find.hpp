#pragma once
// What the Find window asks for, and the search over the rows the list shows.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::find {

struct Query {
  std::string text;
  bool in_name = true;
  bool in_description = false;
  bool in_address = false;  // the address, its host and the page it was found on
  bool match_case = false;
  bool whole = false;

  // A text of blanks matches nothing.
  bool matches(const model::Item& item) const;
  // The first of `ids` after the focused one (from the top when it is not among them),
  // wrapping around once, whose download matches.
  std::optional<std::uint64_t> next(std::span<const std::uint64_t> ids,
                                    std::span<const model::Item> items,
                                    std::optional<std::uint64_t> focused) const;

  bool operator==(const Query&) const = default;
};

}  // namespace skerrydownloadmanager::find
