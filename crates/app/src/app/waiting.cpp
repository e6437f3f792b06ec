/*
 * Removes the ids that need no more waiting from the caller's list and returns those whose item
 * exists but is no longer live.
 */
#include "app/waiting.hpp"

#include <algorithm>

namespace skerrydownloadmanager::app {

std::vector<std::uint64_t> take_ended(std::vector<std::uint64_t>& waiting,
                                      const std::vector<model::Item>& items) {
  std::vector<std::uint64_t> ended;
  std::erase_if(waiting, [&](std::uint64_t id) {
    auto it = std::ranges::find(items, id, &model::Item::id);
    // Dropped without being reported as ended.
    if (it == items.end()) return true;
    if (it->live) return false;
    ended.push_back(id);
    return true;
  });
  return ended;
}

}  // namespace skerrydownloadmanager::app
