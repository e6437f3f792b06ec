#pragma once
// The local wall clock: one call that reads the instant and the local calendar together, so a
// stamp and the time a notice shows never disagree. A background thread ("jvr-clock") keeps the
// local offset once a minute and converts local wall-clock times to UTC; readers never wait.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace skerrydownloadmanager::clock {

struct LocalTime {
  std::chrono::sys_seconds instant;
  std::chrono::year_month_day date;
  std::uint32_t seconds_of_day = 0;
  std::int32_t offset_seconds = 0;  // local time minus UTC

  unsigned hour() const { return seconds_of_day / 3600; }
  unsigned minute() const { return seconds_of_day / 60 % 60; }
  unsigned second() const { return seconds_of_day % 60; }
};

// An instant read with a fixed offset.
LocalTime with_offset(std::chrono::sys_seconds instant, std::int32_t offset_seconds);

// The local date and time of an instant, with the offset in force then.
LocalTime local(std::chrono::sys_seconds instant);
// The same for a Unix time in seconds; none when the date cannot be represented.
std::optional<LocalTime> local_at(std::int64_t unix_seconds);
// The local date and time now, with the clock thread's current offset (0 until it has run).
LocalTime now();
// Like now(), but none until the clock thread has computed an offset once.
std::optional<LocalTime> now_known();

enum class Exact { not_known_yet, no_such_time, known };
struct ExactUtc {
  Exact kind = Exact::not_known_yet;
  std::chrono::sys_seconds at{};
};
// A local wall-clock time as UTC; the first ask answers not known yet and later asks answer.
ExactUtc exact_utc(std::chrono::local_seconds wall);

// The offset east of UTC, in seconds, at an instant, under the system's zone rules.
std::int32_t system_offset(std::chrono::sys_seconds instant);
// The instant whose local reading is `wall`, the earlier one when it is ambiguous; none for a
// time the clocks skipped. Reads the zone the C library holds, never the zone files.
std::optional<std::chrono::sys_seconds> instant_of(std::chrono::local_seconds wall);
// Makes the C library read the system's time zone again when TZ or /etc/localtime changed
// (looked at no more than once a second); the count of changes seen, which grows with each.
std::uint64_t zone_generation();

// What the clock thread computes with, and what it reads the time from.
struct Sources {
  std::function<std::int32_t(std::chrono::sys_seconds)> offset;
  std::function<std::optional<std::chrono::sys_seconds>(std::chrono::local_seconds)> to_utc;
  std::function<std::chrono::sys_time<std::chrono::milliseconds>()> now;
};
Sources system_sources();

class Clock {
 public:
  // Starts the thread; it ends when the clock is destroyed.
  explicit Clock(Sources sources);
  ~Clock();
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;

  LocalTime local(std::chrono::sys_seconds instant);
  LocalTime now();
  std::optional<LocalTime> now_known();
  ExactUtc exact_utc(std::chrono::local_seconds wall);

  static constexpr std::size_t kCacheLimit = 256;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// The process's clock, started on first use.
Clock& the_clock();

}  // namespace skerrydownloadmanager::clock

namespace skerrydownloadmanager::wake {
// A local wall-clock time under the system's zone: the earlier instant when it is ambiguous,
// the instant of the time an hour later when it falls into a daylight-saving gap, none when
// even that does not exist.
std::optional<std::chrono::sys_seconds> to_utc(std::chrono::local_seconds wall);
}  // namespace skerrydownloadmanager::wake
