// Row 30 of the dialog pass: the Scheduler window, and the actions it hands over.
#include <utility>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/dialogs/upkeep.hpp"
#include "skerrydownloadmanager/scheduler/action.hpp"
#include "skerrydownloadmanager/scheduler/scheduler.hpp"

namespace skerrydownloadmanager::app {

// Gives a key to each queue still at 0 and leaves the others alone, so calling it again changes
// nothing.
void App::key_queues() {
  for (queue::Queue& q : list.queues)
    if (q.key == 0) q.key = work.next_queue_key++;
}

scheduler::Scheduler& App::scheduler_open() {
  // Keys come before the window is made, since it is built from these queues and its later Apply
  // is matched to them by key.
  key_queues();
  if (!windows.scheduler_window)
    windows.scheduler_window = scheduler::Scheduler::make(list.queues, list.settings);
  return *windows.scheduler_window;
}

void App::scheduler_row(tk::Ui& ui) {
  if (!windows.scheduler_window) return;
  crash::window("scheduler");
  // The window is moved out while it shows and its actions run, then put back only if it is still
  // open. Until then windows.scheduler_window is empty.
  scheduler::Scheduler window = std::move(*windows.scheduler_window);
  windows.scheduler_window.reset();
  if (std::exchange(window.raise, false)) dialogs::raise(ui, dialogs::viewport_of("scheduler"));
  std::vector<scheduler::Action> actions;
  const bool open = window.show(ui, list.queues, list.items, work.wake.wake_error, actions);
  // Actions run in the order given. After an Apply, keys_given gets the rebuilt list, because new
  // queues receive their keys only inside scheduler_action.
  for (const scheduler::Action& action : actions) {
    scheduler_action(action);
    if (const auto* apply = std::get_if<scheduler::Action::Apply>(&action.value))
      window.keys_given(*apply, list.queues);
  }
  if (open) windows.scheduler_window = std::move(window);
  if (!actions.empty() || !open) ui.request_repaint();
}

}  // namespace skerrydownloadmanager::app
