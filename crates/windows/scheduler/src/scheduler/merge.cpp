/*
 * Three-way merges id lists: the edited order wins, ids that left current since base stay out, and
 * newcomers in current go last.
 */
#include <unordered_set>

#include "skerrydownloadmanager/scheduler/action.hpp"

namespace skerrydownloadmanager::scheduler {

std::vector<std::uint64_t> merge_items(std::span<const std::uint64_t> base,
                                       std::span<const std::uint64_t> edited,
                                       std::span<const std::uint64_t> current) {
  // Hash sets keep a frame linear in the queues' lengths.
  const std::unordered_set<std::uint64_t> in_base(base.begin(), base.end());
  const std::unordered_set<std::uint64_t> in_current(current.begin(), current.end());
  std::unordered_set<std::uint64_t> taken;
  std::vector<std::uint64_t> out;
  out.reserve(edited.size() + current.size());
  // Base {1,2}, edited {2,1,3}, current {2,4} gives {2,3,4}: 1 has left current, 3 is new in
  // edited; taken drops repeats.
  for (const std::uint64_t id : edited)
    if ((in_current.contains(id) || !in_base.contains(id)) && taken.insert(id).second)
      out.push_back(id);
  for (const std::uint64_t id : current)
    if (!in_base.contains(id) && taken.insert(id).second) out.push_back(id);
  return out;
}

}  // namespace skerrydownloadmanager::scheduler
