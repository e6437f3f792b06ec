// Putting rows on the list, and starting and stopping queues.
#include <algorithm>

#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace skerrydownloadmanager::app {

// Appends one row at the end of the list and returns its new id; `add_batch` relies on finding
// that row at the back.
std::uint64_t App::push_item(jvr_engine::url::Url url, std::filesystem::path dest,
                             model::Category category, std::string description,
                             std::optional<std::uint64_t> size, std::optional<model::Login> login,
                             jvr_ipc::Command request, std::string_view source) {
  const std::uint64_t id = links.next_id++;
  model::Item row = model::Item::make(id, std::move(url), std::move(dest), category);
  row.note("Added " + std::string(i18n::t(source)));
  row.size = size;
  row.description = std::move(description);
  if (login) row.login = std::move(login);
  // The browser already saw the file's own answer.
  row.direct = request.mime.has_value() || request.size.has_value();
  row.set_referer(request.referer);
  if (request.page_url && !request.page_url->empty()) row.page = request.page_url;
  // Moved last, because the lines above still read the request's fields.
  row.request = std::move(request);
  list.items.push_back(std::move(row));
  links.list_dirty = true;
  return id;
}

void App::start_queue(std::size_t index) {
  if (index >= list.queues.size()) return;
  // The sound marks the change from stopped to running. Starting a running queue again is silent
  // but still releases its held rows and ticks the queues.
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
    // Ids without a row, and rows without a live job, are passed over.
    auto* it = item(id);
    if (it && it->live) it->live->job.cancel();
  }
  links.list_dirty = true;
}

// With `ask` set and no choice window open, the ids wait in a new window and no queue changes yet.
// Otherwise they go to the end of the first queue, also when a choice window is already open.
void App::queue_later(const std::vector<std::uint64_t>& ids, bool ask) {
  if (ids.empty()) return;
  if (ask && !windows.queue_choice) {
    dialogs::QueuePick pick;
    for (const auto& q : list.queues)
      pick.names.push_back(q.name);
    windows.queue_choice.emplace(ids, std::move(pick));
    return;
  }
  // Needs at least one queue in the list: `front()` on an empty one is undefined.
  auto& first = list.queues.front().items;
  first.insert(first.end(), ids.begin(), ids.end());
  links.list_dirty = true;
}

// Unlike `stop_queue`, this leaves the queues marked as running and holds each cancelled row
// instead. `start_queue` lifts the hold for the rows of its queue.
void App::stop_all() {
  for (auto& row : list.items) {
    if (!row.live) continue;
    row.live->job.cancel();
    frames.held.insert(row.id);
  }
}

}  // namespace skerrydownloadmanager::app
