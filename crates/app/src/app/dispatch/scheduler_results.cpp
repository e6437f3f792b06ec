// Row 31 of the dialog pass, the Speed Limiter settings, and what the Scheduler window's
// actions do to the queues, the list view and the download-limit settings.
#include <algorithm>
#include <set>
#include <utility>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/speed_settings.hpp"
#include "skerrydownloadmanager/scheduler/action.hpp"
#include "skerrydownloadmanager/scheduler/scheduler.hpp"

namespace skerrydownloadmanager::app {
namespace {

// Scheduler actions name a queue, while start_queue and stop_queue take a place in the list. This
// turns the first match into an index, or gives nullopt when no queue has the name.
std::optional<std::size_t> first_named(const std::vector<queue::Queue>& queues,
                                       std::string_view name) {
  const auto it =
      std::ranges::find_if(queues, [&](const queue::Queue& q) { return q.name == name; });
  if (it == queues.end()) return std::nullopt;
  return static_cast<std::size_t>(it - queues.begin());
}

}  // namespace

void App::speed_settings_row(tk::Ui& ui) {
  if (!windows.speed_dialog) return;
  crash::window("speed-settings");
  const auto shown = windows.speed_dialog->show(ui);
  if (dialogs::is_open(shown)) return;
  // The window goes first, whatever the outcome; `shown` holds its own result, so the choice can
  // still be read below.
  windows.speed_dialog.reset();
  if (const auto* done = std::get_if<dialogs::Done<dialogs::SpeedChoice>>(&shown)) {
    auto& s = list.settings;
    s.speed_limit_kb = done->value.speed_limit_kb;
    s.limiter_on_startup = done->value.limiter_on_startup;
    s.global_limit_on = done->value.global_limit_on;
    s.global_limit_kb = done->value.global_limit_kb;
    s.global_only_active = done->value.global_only_active;
    // The limiter is applied after all five values are stored, so it works from the complete new
    // choice.
    apply_speed_limit();
    links.list_dirty = true;
  }
  ui.request_repaint();
}

// Start and Stop are quietly skipped when no queue has the name any more. What remains must be an
// Apply, since std::get throws on anything else.
void App::scheduler_action(const scheduler::Action& action) {
  if (const auto* start = std::get_if<scheduler::Action::Start>(&action.value)) {
    if (const auto index = first_named(list.queues, start->name)) start_queue(*index);
    return;
  }
  if (const auto* stop = std::get_if<scheduler::Action::Stop>(&action.value)) {
    if (const auto index = first_named(list.queues, stop->name)) stop_queue(*index);
    return;
  }
  const auto& apply = std::get<scheduler::Action::Apply>(action.value);
  // These are the keys of the queues the window knew about. They tell a queue deleted in the
  // window from one it never saw.
  const std::set<std::uint64_t> held(apply.held.begin(), apply.held.end());
  const auto edited_named = [&](std::string_view name) {
    return std::ranges::any_of(apply.queues,
                               [&](const scheduler::Edited& e) { return e.queue.name == name; });
  };
  // A queue the window never held (made elsewhere while it was open) is no part of this.
  const auto window_held = [&](const queue::Queue& q) {
    // Key 0 means no key has been given yet, so such a queue never counts as held.
    return q.key != 0 && held.contains(q.key);
  };
  // A running queue whose name is missing from the edited set was deleted or renamed, so it is
  // stopped. This must come before the list is replaced, because stop_queue takes an index into
  // the old list.
  for (std::size_t i = 0; i < list.queues.size(); ++i)
    if (list.queues[i].running && window_held(list.queues[i]) && !edited_named(list.queues[i].name))
      stop_queue(i);
  // Running state is taken from the live list after those stops, and by name. The window's own
  // copies may be out of date.
  std::set<std::string> running;
  std::set<std::string> worked;
  for (const queue::Queue& q : list.queues) {
    if (!q.running) continue;
    running.insert(q.name);
    if (q.worked) worked.insert(q.name);
  }
  // The view holds an index, which the new order can make wrong, so the shown queue's key is kept
  // instead.
  std::optional<std::uint64_t> shown_key;
  if (const auto* shown = std::get_if<View::Queue>(&list.view.value))
    if (shown->id < list.queues.size()) shown_key = list.queues[std::size_t(shown->id)].key;

  // Downloads added to or removed from a queue elsewhere since the window last looked stay
  // added or removed, whatever the window did to the queue's name or place.
  std::vector<queue::Queue> fresh;
  fresh.reserve(apply.queues.size() + list.queues.size());
  for (const scheduler::Edited& e : apply.queues) {
    queue::Queue q = e.queue;
    // An edited queue that came from an existing one merges three item lists: what the window last
    // saw, what it has now, and what is live. A queue without `from`, or whose original is gone,
    // keeps the window's items.
    if (e.from) {
      const auto live = std::ranges::find(list.queues, e.from->key, &queue::Queue::key);
      if (live != list.queues.end())
        q.items = scheduler::merge_items(e.from->seen, q.items, live->items);
    }
    q.running = running.contains(q.name);
    q.worked = worked.contains(q.name);
    // New queues arrive with key 0 and get the next free key here.
    if (q.key == 0) q.key = work.next_queue_key++;
    fresh.push_back(std::move(q));
  }
  // Queues the window never held are carried over after the edited ones. Held queues missing from
  // the edit are left behind, which is how a deletion takes effect.
  for (queue::Queue& q : list.queues)
    if (!window_held(q)) fresh.push_back(std::move(q));
  list.queues = std::move(fresh);

  // The shown queue is found again by key: if key 7 moved from index 2 to index 0, the view
  // becomes queue 0. If it was deleted or had no key, the view falls back to all downloads.
  if (std::holds_alternative<View::Queue>(list.view.value)) {
    const auto now = shown_key && *shown_key != 0
                         ? std::ranges::find(list.queues, *shown_key, &queue::Queue::key)
                         : list.queues.end();
    list.view = now != list.queues.end()
                    ? View{View::Queue{static_cast<std::uint64_t>(now - list.queues.begin())}}
                    : View{View::All{}};
  }

  auto& s = list.settings;
  s.limits_on = apply.limits.limits_on;
  s.limits_mb = apply.limits.limits_mb;
  s.limits_hours = apply.limits.limits_hours;
  s.limits_warn = apply.limits.limits_warn;
  links.list_dirty = true;
}

}  // namespace skerrydownloadmanager::app
