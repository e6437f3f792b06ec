/*
 * Counts bytes over a sliding window and tells when use falls below a limit again. Samples are
 * kept in time order: new bytes join at the back, and counting the use drops expired ones from the
 * front. Finding the time of room only reads what is left, so it relies on that pruning having
 * been done for the same window.
 */
#include "skerrydownloadmanager/quota/quota.hpp"

#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::quota {
namespace {

std::chrono::seconds whole_seconds(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::seconds>(d);
}

}  // namespace

Limit limit_of(std::uint32_t mb, std::uint32_t hours) {
  // Zero counts as 1 for both values. Widening first matters: 4096 MB is already 2^32 bytes.
  return Limit{static_cast<std::uint64_t>(mb == 0 ? 1 : mb) * 1048576,
               std::chrono::hours(hours == 0 ? 1 : hours)};
}

void Quota::add(Clock::time_point now, std::uint64_t bytes) {
  if (!samples_.empty()) {
    Sample& newest = samples_.back();
    // Bytes within a second of the newest sample, or stamped before it, join it and its time
    // stays, so sample times never go backwards.
    if (now < newest.at || whole_seconds(now - newest.at).count() == 0) {
      newest.bytes += bytes;
      return;
    }
  }
  samples_.push_back(Sample{now, bytes});
}

std::uint64_t Quota::used(Clock::time_point now, std::chrono::seconds window) {
  while (!samples_.empty()) {
    const Sample& oldest = samples_.front();
    if (now < oldest.at || whole_seconds(now - oldest.at) < window) break;
    samples_.pop_front();
  }
  std::uint64_t sum = 0;
  for (const auto& s : samples_)
    sum += s.bytes;
  return sum;
}

Clock::time_point Quota::room_at(Clock::time_point now, std::chrono::seconds window,
                                 std::uint64_t limit) const {
  std::uint64_t sum = 0;
  for (const auto& s : samples_)
    sum += s.bytes;
  if (sum < limit) return now;
  for (const auto& s : samples_) {
    sum -= s.bytes;
    // With samples of 40, 50 and 30 and a limit of 100, the sum 120 falls to 80 without the first,
    // so room comes when that one expires.
    if (sum < limit) return s.at + window;
  }
  // Reached only with a limit of 0, which no sum is below.
  return now;
}

std::string clock_text(const clock::LocalTime& at, bool english) {
  const unsigned h = at.hour(), m = at.minute();
  const std::string mm =
      std::string{static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10)};
  if (english) {
    // Hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM.
    const unsigned h12 = h % 12 == 0 ? 12 : h % 12;
    return std::to_string(h12) + ":" + mm + (h < 12 ? " AM" : " PM");
  }
  return std::string{static_cast<char>('0' + h / 10), static_cast<char>('0' + h % 10)} + ":" + mm;
}

std::string room_text(Clock::time_point room, Clock::time_point now) {
  const auto ahead = room > now ? whole_seconds(room - now) : std::chrono::seconds(0);
  const clock::LocalTime here = clock::now();
  return clock_text(clock::local(here.instant + ahead), i18n::code() == "en");
}

}  // namespace skerrydownloadmanager::quota
