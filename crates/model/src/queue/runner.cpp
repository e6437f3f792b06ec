/*
 * Decides when a schedule's time of day has come and which downloads of a queue may start. Nothing
 * here keeps state or reads a clock: the caller passes the readings, the date and the member map.
 * Times of day are compared as seconds since midnight. Picking and finishing use the same retry
 * limit, so a failed download that has used up its retries is not started again and does not keep
 * its queue open.
 */
#include "skerrydownloadmanager/queue/runner.hpp"

#include <algorithm>

namespace skerrydownloadmanager::queue {

std::optional<std::uint32_t> seconds_of(const TimeOfDay& time) {
  if (time.hour > 23 || time.minute > 59 || time.second > 59) return std::nullopt;
  return time.hour * 3600u + time.minute * 60u + time.second;
}

bool starts_on(const Schedule& schedule, std::chrono::year_month_day date) {
  // A one-off date replaces the weekday flags altogether.
  if (schedule.once) {
    return schedule.once->year == static_cast<int>(date.year()) &&
           schedule.once->month == static_cast<unsigned>(date.month()) &&
           schedule.once->day == static_cast<unsigned>(date.day());
  }
  // c_encoding counts from Sunday as 0, so days[0] stands for Sunday.
  const std::chrono::weekday day{std::chrono::sys_days{date}};
  return schedule.days[day.c_encoding()];
}

// The span excludes prev and includes now, so back-to-back checks count a time once. With prev >
// now midnight lay between: from 86390 to 20, both 86395 and 10 are crossed.
bool crossed(std::uint32_t prev, std::uint32_t now, std::uint32_t t) {
  if (prev <= now) return prev < t && t <= now;
  return prev < t || t <= now;
}

std::chrono::year_month_day crossed_on(std::uint32_t prev, std::uint32_t now, std::uint32_t t,
                                       std::chrono::year_month_day today) {
  // In that same span 86395 belongs to yesterday and 10 to today.
  if (prev > now && t > prev) return std::chrono::sys_days{today} - std::chrono::days{1};
  return today;
}

Member member_at(const std::map<std::uint64_t, Member>& members, std::uint64_t id) {
  const auto it = members.find(id);
  return it == members.end() ? Member{} : it->second;
}

namespace {

// A failed download may go again: retries left and its pause over.
bool may_retry(const Member& m, const Schedule& schedule,
               std::chrono::steady_clock::time_point now) {
  if (schedule.retries && m.attempts >= *schedule.retries) return false;
  if (m.last_failure > now) return false;
  return std::chrono::duration_cast<std::chrono::seconds>(now - m.last_failure) >= kRetryPause;
}

}  // namespace

std::vector<std::uint64_t> to_start(const Queue& queue,
                                    const std::map<std::uint64_t, Member>& members,
                                    std::chrono::steady_clock::time_point now) {
  const auto active = std::ranges::count_if(queue.items, [&](std::uint64_t id) {
    return member_at(members, id).state == Member::State::Running;
  });
  const std::int64_t allowed = std::max<std::uint32_t>(queue.files_at_once, 1);
  // Signed arithmetic matters: 2 allowed with 3 running gives -1, which becomes 0 instead of
  // wrapping.
  std::int64_t slots = std::max<std::int64_t>(allowed - active, 0);
  std::vector<std::uint64_t> picked;
  for (const std::uint64_t id : queue.items) {
    if (slots <= 0) break;
    const Member m = member_at(members, id);
    const bool pick = m.state == Member::State::Waiting ||
                      (m.state == Member::State::Failed && may_retry(m, queue.schedule, now));
    // One download listed twice takes one slot.
    if (!pick || std::ranges::find(picked, id) != picked.end()) continue;
    picked.push_back(id);
    --slots;
  }
  return picked;
}

bool finished(const Queue& queue, const std::map<std::uint64_t, Member>& members) {
  // An empty queue counts as finished. Without a retry limit, a failed member keeps its queue
  // unfinished.
  return std::ranges::all_of(queue.items, [&](std::uint64_t id) {
    const Member m = member_at(members, id);
    if (m.state == Member::State::Done) return true;
    return m.state == Member::State::Failed && queue.schedule.retries &&
           m.attempts >= *queue.schedule.retries;
  });
}

}  // namespace skerrydownloadmanager::queue
