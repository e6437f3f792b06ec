#include "skerrydownloadmanager/flags/flags.hpp"

#include <algorithm>

namespace skerrydownloadmanager::flags {

std::span<const std::uint8_t> svg(std::string_view id) {
  const auto set = all();
  const auto at = std::ranges::lower_bound(set, id, {}, &Flag::id);
  if (at == set.end() || at->id != id) return {};
  return at->svg;
}

}  // namespace skerrydownloadmanager::flags
