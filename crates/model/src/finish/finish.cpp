/*
 * Decides which watched groups of downloads have come to rest and what each left behind, and
 * whether a snooze still holds. The caller keeps the set of watched groups, and settle() removes a
 * group as it settles, so a later call does not report it again.
 */
#include "skerrydownloadmanager/finish/finish.hpp"

#include <map>

namespace skerrydownloadmanager::finish {

// A snooze until restart wins over a time. The end counts as over: with until = 100, now = 99 is
// still snoozed and now = 100 is active.
bool active(const Snooze& snooze, std::int64_t now) {
  if (snooze.until_restart) return false;
  return !snooze.until || *snooze.until <= now;
}

// With groups {1, 2}, a finished member in 1 and a waiting one in 2, it returns group 1 and leaves
// {2}. Results come in rising group order.
std::vector<Settled> settle(std::span<const Member> members, std::set<std::uint64_t>& groups) {
  std::map<std::uint64_t, Settled> found;
  std::set<std::uint64_t> open;
  for (const std::uint64_t group : groups)
    found[group].id = group;
  for (const Member& member : members) {
    auto it = found.find(member.group);
    // Members of groups that are not watched are passed over.
    if (it == found.end()) continue;
    switch (member.standing) {
      case Standing::Waiting:
        open.insert(member.group);
        break;
      case Standing::Finished:
        it->second.finished.push_back(member.id);
        break;
      case Standing::Failed:
        it->second.failed.push_back(member.id);
        break;
      case Standing::Stopped:
        break;
    }
  }
  std::vector<Settled> settled;
  for (auto& [group, result] : found) {
    if (open.contains(group)) continue;
    // A group with no members, or only stopped ones, also leaves the set, but is not returned.
    groups.erase(group);
    if (!result.finished.empty() || !result.failed.empty()) settled.push_back(std::move(result));
  }
  return settled;
}

std::optional<std::uint64_t> shown(const Settled& settled) {
  if (settled.finished.size() == 1 && settled.failed.empty()) return settled.finished.front();
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::finish
