/*
 * One pass of erase_if both prunes the waiting list and gathers the ended ids in order; the const
 * App picks the lookup that marks no row as changed.
 */
#include "app/frame/waiting.hpp"

#include <algorithm>

#include "skerrydownloadmanager/app/app.hpp"

namespace skerrydownloadmanager::app {

std::vector<std::uint64_t> take_ended(std::vector<std::uint64_t>& waiting, const App& app) {
  std::vector<std::uint64_t> ended;
  std::erase_if(waiting, [&](std::uint64_t id) {
    const auto* it = app.item(id);
    if (!it) return true;
    if (it->live) return false;
    ended.push_back(id);
    return true;
  });
  return ended;
}

}  // namespace skerrydownloadmanager::app
