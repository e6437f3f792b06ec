#pragma once
// Batch download from the clipboard: whether the copied text is one address to count through
// or a list of links.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "skerrydownloadmanager/transfer/transfer.hpp"

namespace skerrydownloadmanager::clipbatch {

// An address with one "*" where the numbers go, and the batch window's first values.
struct Pattern {
  std::string text;
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::uint64_t size = 1;
  bool operator==(const Pattern&) const = default;
};

struct Nothing {
  bool operator==(const Nothing&) const = default;
};
using Read = std::variant<Pattern, std::vector<transfer::Imported>, Nothing>;

// The pattern of a single counted address; none when its file name holds no number to count.
std::optional<Pattern> numbered(std::string_view address);
// A pattern for one address that has one, else the links of the text (none: Nothing).
Read read(std::string_view text);

}  // namespace skerrydownloadmanager::clipbatch
