#pragma once
// The queue runner's rules: when a queue starts and stops by time, which of its downloads start
// next, and when its run is over.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "skerrydownloadmanager/queue/queue.hpp"

namespace skerrydownloadmanager::queue {

// A failed download waits this long before it is tried again.
inline constexpr std::chrono::seconds kRetryPause{30};

// The time of day in seconds since midnight; none for an hour, minute or second out of range.
std::optional<std::uint32_t> seconds_of(const TimeOfDay& time);

// Whether the schedule starts on the date: its one date, else its ticked weekdays.
bool starts_on(const Schedule& schedule, std::chrono::year_month_day date);

// Whether the time of day `t` came between two ticks (after `prev`, up to and with `now`);
// a `now` below `prev` means midnight came between them.
bool crossed(std::uint32_t prev, std::uint32_t now, std::uint32_t t);

// The date on which a crossed time of day fell: the day before `today` when it came before
// midnight.
std::chrono::year_month_day crossed_on(std::uint32_t prev, std::uint32_t now, std::uint32_t t,
                                       std::chrono::year_month_day today);

// The member of the id; an id without a download counts as done.
Member member_at(const std::map<std::uint64_t, Member>& members, std::uint64_t id);

// The queue's downloads to start now, in queue order, so that no more than its files at once
// run (a stored 0 counts as 1).
std::vector<std::uint64_t> to_start(const Queue& queue,
                                    const std::map<std::uint64_t, Member>& members,
                                    std::chrono::steady_clock::time_point now);

// Whether every download of the queue is done or failed with no retries left.
bool finished(const Queue& queue, const std::map<std::uint64_t, Member>& members);

}  // namespace skerrydownloadmanager::queue
