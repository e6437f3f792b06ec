#pragma once
// Download queues and their schedules.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::queue {

enum class TurnOff : std::uint8_t { ShutDown, Sleep, Hibernate };

std::string_view to_string(TurnOff t);
std::optional<TurnOff> turn_off_named(std::string_view name);

struct TimeOfDay {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;

  bool operator==(const TimeOfDay&) const = default;
};

struct Date {
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t day = 0;

  bool operator==(const Date&) const = default;
};

struct Schedule {
  bool start_on_startup = false;
  std::optional<TimeOfDay> start_at;
  std::array<bool, 7> days{true, true, true, true, true, true, true};  // Sunday first
  std::optional<TimeOfDay> stop_at;
  std::optional<std::uint32_t> retries;  // none: without limit
  std::optional<Date> once;
  std::optional<std::string> open_when_done;
  bool hang_up = false;
  bool exit_when_done = false;
  std::optional<TurnOff> turn_off;
  bool force_close = false;
  bool wake = false;

  bool operator==(const Schedule&) const = default;
};

// What to do when a download or a queue is done: the quick actions and an optional turn-off.
struct WhenDone {
  bool hang_up = false;
  bool exit = false;
  bool force = false;  // close programs that hold up a turn-off
  std::optional<TurnOff> turn_off;

  bool operator==(const WhenDone&) const = default;
};

// The schedule's when-done choices.
WhenDone when_done_of(const Schedule& schedule);

struct Queue {
  std::string name;
  std::uint32_t files_at_once = 4;
  std::vector<std::uint64_t> items;  // item ids in queue order
  bool sync = false;
  Schedule schedule;
  bool running = false;  // never saved
  // Never saved: one of its downloads ran during this run of the queue.
  bool worked = false;
  // Never saved: names the queue while the program runs, whatever its name or place; 0 until
  // the controller gives it one.
  std::uint64_t key = 0;

  static Queue make(std::string name, bool sync);

  bool operator==(const Queue&) const = default;
};

inline constexpr std::string_view kMainQueue = "Main download queue";
inline constexpr std::string_view kSyncQueue = "Synchronization queue";

// The two built-in queues, fresh.
std::vector<Queue> builtin_queues();
// The built-in queues lead the list and stay; from this place on a queue may be deleted.
inline constexpr std::size_t kFirstDeletableQueue = 2;
// A list with fewer than two queues keeps its queues and gains the built-in ones it lacks
// (matched by their place: the main queue first, the synchronization queue second).
void complete_builtins(std::vector<Queue>& queues);

// Moves a download the queue holds to the end of its list, so that the others go first; a
// queue without it is left as it is.
void requeue_failed(Queue& queue, std::uint64_t id);

// The queue runner's view of one download.
struct Member {
  enum class State : std::uint8_t { Waiting, Held, Running, Done, Failed };
  State state = State::Done;
  std::uint32_t attempts = 0;
  std::chrono::steady_clock::time_point last_failure{};

  bool operator==(const Member&) const = default;
};

struct FailureRecord {
  std::uint32_t attempts = 0;
  std::chrono::steady_clock::time_point last_failure{};
};

// The member for an item (none: an id without an item, which counts as done).
Member member_of(const model::Item* item, bool stopped_by_hand,
                 const std::optional<FailureRecord>& failures,
                 std::chrono::steady_clock::time_point now);

}  // namespace skerrydownloadmanager::queue

namespace skerrydownloadmanager::finish {

// How long the download-complete notice stays snoozed.
enum class SnoozeFor : std::uint8_t { HalfHour, Hour, EightHours, Restart };

// The length of a timed snooze; none for Restart, which lasts until the program restarts.
std::optional<std::chrono::seconds> snooze_length(SnoozeFor choice);

}  // namespace skerrydownloadmanager::finish
