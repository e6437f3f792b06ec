#include <algorithm>

#include "skerrydownloadmanager/scheduler/action.hpp"

namespace skerrydownloadmanager::scheduler {

std::vector<std::uint64_t> merge_items(std::span<const std::uint64_t> base,
                                       std::span<const std::uint64_t> edited,
                                       std::span<const std::uint64_t> current) {
  const auto in = [](std::span<const std::uint64_t> ids, std::uint64_t id) {
    return std::ranges::find(ids, id) != ids.end();
  };
  std::vector<std::uint64_t> out;
  for (const std::uint64_t id : edited)
    if (in(current, id) || !in(base, id)) out.push_back(id);
  for (const std::uint64_t id : current)
    if (!in(base, id) && !in(out, id)) out.push_back(id);
  return out;
}

}  // namespace skerrydownloadmanager::scheduler
