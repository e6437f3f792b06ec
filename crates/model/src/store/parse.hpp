#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace skerrydownloadmanager::store {

// The text without a leading UTF-8 byte-order mark.
std::string_view without_bom(std::string_view bytes);
// The top object's `version` when the text is an object that gives one as a number, read
// leniently (for a file that did not parse as a list).
std::optional<std::uint64_t> peek_version(std::string_view bytes);

}  // namespace skerrydownloadmanager::store
