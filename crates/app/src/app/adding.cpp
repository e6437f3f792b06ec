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

void App::queue_later(const std::vector<std::uint64_t>& ids, bool ask) {
  if (ids.empty()) return;
  if (ask && !queue_choice) {
    dialogs::QueuePick pick;
    for (const auto& q : queues)
      pick.names.push_back(q.name);
    queue_choice.emplace(ids, std::move(pick));
    return;
  }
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

void App::tick_queues() {
  for (std::size_t q = 0; q < queues.size(); ++q) {
    if (!queues[q].running) continue;
    const std::vector<std::uint64_t> members = queues[q].items;
    std::size_t busy = 0;
    for (const std::uint64_t id : members) {
      auto* it = item(id);
      if (it && it->live) ++busy;
    }
    for (const std::uint64_t id : members) {
      if (busy >= std::max<std::uint32_t>(queues[q].files_at_once, 1)) break;
      auto* it = item(id);
      if (!it || it->live || held.contains(id)) continue;
      if (it->status != model::Status::Queued) continue;
      start(id, false);
      it = item(id);
      if (it && it->live) ++busy;
    }
  }
  finish_queues(Clock::now());
}

}  // namespace skerrydownloadmanager::app
