#pragma once
// The local wall clock: one call that reads the instant and the local calendar together, so a
// stamp and the time a notice shows never disagree.

#include <chrono>
#include <cstdint>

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

// The local date and time of an instant, with the offset in force then.
LocalTime local(std::chrono::sys_seconds instant);
// The local date and time now.
LocalTime now();

}  // namespace skerrydownloadmanager::clock
