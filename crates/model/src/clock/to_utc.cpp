/*
 * Finds the UTC instant of a local wall time by trying the offsets in force around it and keeping
 * those that read back as the same wall time. The two public conversions differ only for times
 * skipped by a zone change: to_utc tries an hour later, while instant_of gives none.
 */
#include <ctime>
#include <limits>
#include <set>

#include "skerrydownloadmanager/clock/clock.hpp"

namespace skerrydownloadmanager {

namespace {

using std::chrono::local_seconds;
using std::chrono::sys_seconds;

std::optional<long> offset_at(std::int64_t t) {
  if (t < std::numeric_limits<std::time_t>::min() || t > std::numeric_limits<std::time_t>::max())
    return std::nullopt;
  const auto tt = static_cast<std::time_t>(t);
  std::tm tm{};
  if (localtime_r(&tt, &tm) == nullptr) return std::nullopt;
  return tm.tm_gmtoff;
}

// Every instant whose local reading is `wall`, earliest first.
std::optional<sys_seconds> earliest_reading(local_seconds wall) {
  const std::int64_t l = wall.time_since_epoch().count();
  constexpr std::int64_t kDay = 86400;
  // The offsets in force around the reading: a zone change lies within a day of it.
  std::set<long> offsets;
  for (const std::int64_t probe : {l - kDay, l, l + kDay}) {
    if (const auto o = offset_at(probe)) offsets.insert(*o);
  }
  std::optional<std::int64_t> best;
  for (const long o : offsets) {
    const std::int64_t t = l - o;
    const auto actual = offset_at(t);
    // A candidate counts only if its offset really applies at that instant. When clocks go back
    // from 7200 to 3600, 02:30 fits both 00:30 and 01:30 UTC, and 00:30 is kept.
    if (actual && *actual == o && (!best || t < *best)) best = t;
  }
  if (!best) return std::nullopt;
  return sys_seconds{std::chrono::seconds{*best}};
}

}  // namespace

namespace wake {

std::optional<sys_seconds> to_utc(local_seconds wall) {
  if (auto at = earliest_reading(wall)) return at;
  // When clocks jump from 02:00 to 03:00, 02:30 has no instant, so 03:30 is used.
  return earliest_reading(wall + std::chrono::hours{1});
}

}  // namespace wake

namespace clock {

std::optional<sys_seconds> instant_of(local_seconds wall) {
  return earliest_reading(wall);
}

std::int32_t system_offset(sys_seconds instant) {
  return static_cast<std::int32_t>(offset_at(instant.time_since_epoch().count()).value_or(0));
}

}  // namespace clock

}  // namespace skerrydownloadmanager
