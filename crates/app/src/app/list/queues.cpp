// Starting and stopping queues, and putting rows off into one.
#include <unordered_set>
#include <utility>

#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/dialogs/queue_pick.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace skerrydownloadmanager::app {

// Sounds only on the change from stopped to running. Members lose their held marks before the
// tick, which runs at once so that downloads need not wait for the next one.
void App::start_queue(std::size_t index) {
  if (index >= list.queues.size()) return;
  if (!list.queues[index].running) play_event_sound(Sound::QueueStarted);
  list.queues[index].running = true;
  for (const std::uint64_t id : list.queues[index].items)
    frames.held.erase(id);
  links.list_dirty = true;
  tick_queues();
}

void App::stop_queue(std::size_t index) {
  if (index >= list.queues.size()) return;
  list.queues[index].running = false;
  // Clearing this keeps a later run that finds nothing to download from running the when-done
  // actions on the strength of this one.
  list.queues[index].worked = false;
  for (const std::uint64_t id : list.queues[index].items) {
    stop_waiting_for_room(id);
    auto* it = item(id);
    if (it && it->live) it->live->job.cancel();
  }
  links.list_dirty = true;
}

void App::queue_later(const std::vector<std::uint64_t>& ids, bool ask) {
  if (ids.empty()) return;
  // While the choice is open nothing has been queued yet; the ids wait in it together with the
  // queue names.
  if (ask && !windows.queue_choice) {
    dialogs::QueuePick pick;
    for (const auto& q : list.queues)
      pick.names.push_back(q.name);
    windows.queue_choice.emplace(ids, std::move(pick));
    return;
  }
  auto& first = list.queues.front().items;
  first.insert(first.end(), ids.begin(), ids.end());
  links.list_dirty = true;
}

// With leave_others the rows move here from the other queues; without it they are added here and
// keep their other places. Ids with no row are ignored.
void App::join_queue(std::size_t index, std::span<const std::uint64_t> ids, bool leave_others) {
  if (index >= list.queues.size()) return;
  const auto at = positions();
  // A finished file only belongs in a queue that keeps files in step.
  const bool sync = list.queues[index].sync;
  std::vector<std::uint64_t> joining;
  for (const std::uint64_t id : ids) {
    const auto found = at.find(id);
    if (found == at.end()) continue;
    if (leave_others && !sync && list.items[found->second].status == model::Status::Complete)
      continue;
    joining.push_back(id);
  }
  // Built from the rows that passed the checks, not from all ids asked for, so a finished row
  // turned away above keeps its place in other queues.
  const std::unordered_set<std::uint64_t> moving(joining.begin(), joining.end());
  if (leave_others)
    for (std::size_t q = 0; q < list.queues.size(); ++q)
      if (q != index)
        std::erase_if(list.queues[q].items, [&](std::uint64_t id) { return moving.contains(id); });
  auto& members = list.queues[index].items;
  // Skips rows already in the queue and repeated ids: members 4, 7 joined by 7, 9, 9 become 4, 7,
  // 9.
  std::unordered_set<std::uint64_t> present(members.begin(), members.end());
  for (const std::uint64_t id : joining)
    if (present.insert(id).second) members.push_back(id);
  links.list_dirty = true;
}

void App::leave_queues(std::span<const std::uint64_t> ids) {
  const std::unordered_set<std::uint64_t> leaving(ids.begin(), ids.end());
  for (auto& q : list.queues)
    std::erase_if(q.items, [&](std::uint64_t id) { return leaving.contains(id); });
  links.list_dirty = true;
}

// Stops rows waiting for room as well as live ones, and holds both. The queues themselves keep
// their running flags.
void App::stop_all() {
  for (const ShortOfFiles& waiting : std::exchange(work.short_of_files, {})) {
    auto* row = item(waiting.id);
    // A row that has since gone live is left to the loop below, and one no longer queued keeps its
    // status.
    if (!row || row->live || row->status != model::Status::Queued) continue;
    set_status(*row, model::Status::Stopped);
    frames.held.insert(waiting.id);
    links.list_dirty = true;
  }
  for (auto& row : list.items) {
    if (!row.live) continue;
    row.live->job.cancel();
    frames.held.insert(row.id);
  }
}

}  // namespace skerrydownloadmanager::app
