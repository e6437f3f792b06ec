/*
 * Finds a flag by an exact, case-sensitive linear scan of the embedded set; the first match wins.
 */
#include "skerrydownloadmanager/flags/flags.hpp"

#include <algorithm>

namespace skerrydownloadmanager::flags {

std::span<const std::uint8_t> svg(std::string_view id) {
  const auto set = all();
  const auto at = std::ranges::find(set, id, &Flag::id);
  return at == set.end() ? std::span<const std::uint8_t>{} : at->svg;
}

}  // namespace skerrydownloadmanager::flags
