#include "skerrydownloadmanager/clock/clock.hpp"

#include <ctime>

namespace skerrydownloadmanager::clock {

LocalTime local(std::chrono::sys_seconds instant) {
  const std::time_t t = static_cast<std::time_t>(instant.time_since_epoch().count());
  std::tm tm{};
  LocalTime out;
  out.instant = instant;
  if (localtime_r(&t, &tm) == nullptr) {
    // Outside what the C library can represent: UTC calendar, no offset.
    const auto day = std::chrono::floor<std::chrono::days>(instant);
    out.date = std::chrono::year_month_day(day);
    out.seconds_of_day = static_cast<std::uint32_t>((instant - day).count());
    return out;
  }
  out.date = std::chrono::year{tm.tm_year + 1900} / std::chrono::month(tm.tm_mon + 1) /
             std::chrono::day(static_cast<unsigned>(tm.tm_mday));
  out.seconds_of_day = static_cast<std::uint32_t>(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
  out.offset_seconds = static_cast<std::int32_t>(tm.tm_gmtoff);
  return out;
}

LocalTime now() {
  return local(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

}  // namespace skerrydownloadmanager::clock
