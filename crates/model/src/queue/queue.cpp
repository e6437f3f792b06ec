/*
 * Holds the small rules around queues: the stored names of the turn-off choices, the built-in
 * queues, and how an item's status, a stop by hand and its failure record become the state a queue
 * member has. The functions keep no state of their own; the caller passes in the queues, the items
 * and the current time.
 */
#include "skerrydownloadmanager/queue/queue.hpp"

#include <algorithm>

namespace skerrydownloadmanager::queue {

namespace {
// Indexed by the value of TurnOff, so the order must match that enum. The names also go into the
// saved JSON, where changing one makes older data unreadable.
constexpr std::array<std::string_view, 3> kTurnOffNames{"ShutDown", "Sleep", "Hibernate"};
}

std::string_view to_string(TurnOff t) {
  return kTurnOffNames[static_cast<std::size_t>(t)];
}

std::optional<TurnOff> turn_off_named(std::string_view name) {
  for (std::size_t i = 0; i < kTurnOffNames.size(); ++i) {
    if (kTurnOffNames[i] == name) return static_cast<TurnOff>(i);
  }
  return std::nullopt;
}

WhenDone when_done_of(const Schedule& schedule) {
  return WhenDone{schedule.hang_up, schedule.exit_when_done, schedule.force_close,
                  schedule.turn_off};
}

Queue Queue::make(std::string name, bool sync) {
  Queue q;
  q.name = std::move(name);
  q.sync = sync;
  return q;
}

std::vector<Queue> builtin_queues() {
  return {Queue::make(std::string(kMainQueue), false), Queue::make(std::string(kSyncQueue), true)};
}

// Fills up by position, not by name: a list of one gets only the sync queue, and a list of two or
// more is left alone.
void complete_builtins(std::vector<Queue>& queues) {
  auto builtins = builtin_queues();
  while (queues.size() < builtins.size())
    queues.push_back(std::move(builtins[queues.size()]));
}

// Moves the id to the back, leaving a single copy even if it was there twice. An id that isn't in
// the queue is not added.
void requeue_failed(Queue& queue, std::uint64_t id) {
  if (std::erase(queue.items, id) > 0) queue.items.push_back(id);
}

Member member_of(const model::Item* item, bool stopped_by_hand,
                 const std::optional<FailureRecord>& failures,
                 std::chrono::steady_clock::time_point now) {
  using model::Status;
  Member m;
  // An id with no item behind it gets the default Member.
  if (item == nullptr) return m;
  switch (item->status) {
    case Status::Queued:
      m.state = Member::State::Waiting;
      break;
    case Status::Stopped:
      // Only a stop by hand holds the item back; otherwise it waits like a queued one.
      m.state = stopped_by_hand ? Member::State::Held : Member::State::Waiting;
      break;
    case Status::Downloading:
      m.state = Member::State::Running;
      break;
    case Status::Complete:
      m.state = Member::State::Done;
      break;
    case Status::Error:
      m.state = Member::State::Failed;
      if (failures) {
        m.attempts = failures->attempts;
        m.last_failure = failures->last_failure;
      } else {
        // May be tried again at once.
        m.last_failure = now - std::chrono::seconds(30);
      }
      break;
  }
  return m;
}

}  // namespace skerrydownloadmanager::queue

namespace skerrydownloadmanager::finish {

std::optional<std::chrono::seconds> snooze_length(SnoozeFor choice) {
  switch (choice) {
    case SnoozeFor::HalfHour:
      return std::chrono::seconds(1800);
    case SnoozeFor::Hour:
      return std::chrono::seconds(3600);
    case SnoozeFor::EightHours:
      return std::chrono::seconds(28800);
    case SnoozeFor::Restart:
      break;
  }
  // Restart has no length in seconds, so the caller gets an empty result.
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::finish
