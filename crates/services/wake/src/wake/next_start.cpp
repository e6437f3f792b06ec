// When a schedule next starts, and when the computer is woken for it.
#include <algorithm>

#include "skerrydownloadmanager/queue/runner.hpp"
#include "skerrydownloadmanager/wake/wake.hpp"

namespace skerrydownloadmanager::wake {

using std::chrono::days;
using std::chrono::local_days;

// The result is local wall time and lies strictly after now. A dated schedule ignores the ticked
// days and gives nothing once its moment has come; a missing or unreadable start time gives
// nothing either.
std::optional<local_seconds> next_start(const queue::Schedule& schedule, local_seconds now) {
  if (!schedule.start_at) return std::nullopt;
  const auto t = queue::seconds_of(*schedule.start_at);
  if (!t) return std::nullopt;
  const std::chrono::seconds at{*t};
  if (schedule.once) {
    const std::chrono::year_month_day date{std::chrono::year{schedule.once->year},
                                           std::chrono::month{schedule.once->month},
                                           std::chrono::day{schedule.once->day}};
    if (!date.ok()) return std::nullopt;
    const local_seconds start = local_days{date} + at;
    if (start > now) return start;
    return std::nullopt;
  }
  const local_days today = std::chrono::floor<days>(now);
  const auto now_secs = now - today;
  // Eight days are tried, since k = 7 is today's weekday again. With only Wednesday ticked at
  // 08:00 and now Wednesday 5 March 09:00, k = 0 is skipped and k = 7 gives 12 March.
  for (int k = 0; k <= 7; ++k) {
    const local_days day = today + days{k};
    // A start at the current second has passed.
    if (k == 0 && at <= now_secs) continue;
    const std::chrono::weekday weekday{day};
    // c_encoding counts from Sunday as 0, so days[0] is Sunday and days[3] is Wednesday.
    if (schedule.days[weekday.c_encoding()]) return day + at;
  }
  return std::nullopt;
}

local_seconds wake_for(local_seconds start, local_seconds now) {
  const local_seconds early = start - std::chrono::minutes(1);
  // At 08:04 for an 08:05 start, early equals now and the start itself is used, so a start in the
  // future never gives a wake that has passed.
  return early > now ? early : start;
}

std::optional<Wanted> next_wake(const std::vector<queue::Queue>& queues, local_seconds now) {
  std::optional<Wanted> best;
  for (const auto& q : queues) {
    if (!q.schedule.wake) continue;
    const auto start = next_start(q.schedule, now);
    if (!start) continue;
    const local_seconds at = wake_for(*start, now);
    // The strict comparison keeps the queue listed first when two want the same moment.
    if (!best || at < best->local) best = Wanted{at, q.name};
  }
  return best;
}

}  // namespace skerrydownloadmanager::wake
