// Starting and stopping queues, and putting rows off into one.
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/dialogs/queue_pick.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace skerrydownloadmanager::app {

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
  list.queues[index].worked = false;
  for (const std::uint64_t id : list.queues[index].items) {
    auto* it = item(id);
    if (it && it->live) it->live->job.cancel();
  }
  links.list_dirty = true;
}

void App::queue_later(const std::vector<std::uint64_t>& ids, bool ask) {
  if (ids.empty()) return;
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

void App::stop_all() {
  for (auto& row : list.items) {
    if (!row.live) continue;
    row.live->job.cancel();
    frames.held.insert(row.id);
  }
}

}  // namespace skerrydownloadmanager::app
