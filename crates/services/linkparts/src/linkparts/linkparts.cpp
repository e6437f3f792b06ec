/*
 * Parts are matched by batch name and part count, and each list has one slot per index, so arrival
 * order doesn't matter. Every add() first expires quiet lists, then finds or opens the part's
 * list, fills its slot, and joins the links once no slot is empty. All state is in the public
 * lists vector and no lock is taken here, so calls must not overlap.
 */
#include "skerrydownloadmanager/linkparts/linkparts.hpp"

#include <algorithm>

#include "jvr_crash/logs/logs.hpp"

namespace skerrydownloadmanager::linkparts {
namespace {

constexpr std::size_t kOpenLists = 4;
constexpr auto kQuiet = std::chrono::seconds(60);

spdlog::logger& log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::linkparts");
}

std::uint64_t filled(const List& list) {
  return static_cast<std::uint64_t>(
      std::ranges::count_if(list.parts, [](const auto& part) { return part.has_value(); }));
}

}  // namespace

void LinkParts::expire(Clock::time_point now) {
  std::erase_if(lists, [&](const List& list) {
    // A clock reading before the last part keeps the list.
    if (now <= list.updated || now - list.updated < kQuiet) return false;
    log().warn("browser integration: a page's links dropped, {} of {} parts came", filled(list),
               list.parts.size());
    return true;
  });
}

Outcome LinkParts::add(jvr_ipc::Command command, Clock::time_point now) {
  expire(now);
  // Taking the part info out of the command here keeps it out of the template too, so the joined
  // command carries none.
  const auto part = std::exchange(command.links_part, std::nullopt);
  if (!part || !part->valid()) return Ignored{};
  auto it = std::ranges::find_if(lists, [&](const List& list) {
    return list.batch == part->batch && list.parts.size() == part->count;
  });
  if (it == lists.end()) {
    if (lists.size() >= kOpenLists) {
      // The oldest gives way; on equal times the first opened, which min_element finds first.
      const auto oldest = std::ranges::min_element(lists, {}, &List::updated);
      log().warn(
          "browser integration: a page's links dropped, {} of {} parts in (more pages' links "
          "came meanwhile)",
          filled(*oldest), oldest->parts.size());
      lists.erase(oldest);
    }
    List list;
    // A copy, because the links in command are still to be moved into their slot below.
    list.templ = command;
    list.templ.links.clear();
    list.batch = part->batch;
    list.parts.resize(part->count);
    lists.push_back(std::move(list));
    it = std::prev(lists.end());
  }
  // A repeated index overwrites its slot, so the count doesn't grow: part 0 of 2 sent twice still
  // gives 1 of 2.
  it->parts[part->index] = std::move(command.links);
  it->updated = now;
  const std::uint64_t got = filled(*it);
  if (got < it->parts.size()) return Waiting{got, it->parts.size()};
  jvr_ipc::Command joined = std::move(it->templ);
  for (auto& links : it->parts)
    std::ranges::move(*links, std::back_inserter(joined.links));
  // Read before the erase, which leaves the iterator dangling.
  const std::size_t count = it->parts.size();
  lists.erase(it);
  log().info("browser integration: a page's {} links came in {} parts", joined.links.size(), count);
  return Joined{std::move(joined)};
}

}  // namespace skerrydownloadmanager::linkparts
