// Putting rows on the list, and starting and stopping queues.
#include <algorithm>

#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace skerrydownloadmanager::app {

std::uint64_t App::push_item(jvr_engine::url::Url url, std::filesystem::path dest,
                             model::Category category, std::string description,
                             std::optional<std::uint64_t> size, std::optional<model::Login> login,
                             jvr_ipc::Command request, std::string_view source) {
  const std::uint64_t id = next_id++;
  model::Item row = model::Item::make(id, std::move(url), std::move(dest), category);
  row.note("Added " + std::string(i18n::t(source)));
  row.size = size;
  row.description = std::move(description);
  if (login) row.login = std::move(login);
  // The browser already saw the file's own answer.
  row.direct = request.mime.has_value() || request.size.has_value();
  row.set_referer(request.referer);
  if (request.page_url && !request.page_url->empty()) row.page = request.page_url;
  row.request = std::move(request);
  items.push_back(std::move(row));
  list_dirty = true;
  return id;
}

void App::start_queue(std::size_t index) {
  if (index >= queues.size()) return;
  if (!queues[index].running) play_event_sound(Sound::QueueStarted);
  queues[index].running = true;
  for (const std::uint64_t id : queues[index].items)
    held.erase(id);
  list_dirty = true;
  tick_queues();
}

void App::stop_queue(std::size_t index) {
  if (index >= queues.size()) return;
  queues[index].running = false;
  queues[index].worked = false;
  for (const std::uint64_t id : queues[index].items) {
    auto* it = item(id);
    if (it && it->live) it->live->job.cancel();
  }
  list_dirty = true;
}

void App::queue_later(const std::vector<std::uint64_t>& ids) {
  if (ids.empty()) return;
  auto& first = queues.front().items;
  first.insert(first.end(), ids.begin(), ids.end());
  list_dirty = true;
}

void App::stop_all() {
  for (auto& row : items) {
    if (!row.live) continue;
    row.live->job.cancel();
    held.insert(row.id);
  }
}

}  // namespace skerrydownloadmanager::app
