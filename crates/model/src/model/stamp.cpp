// The stamps the list file keeps: local times with English month names, never translated.
#include <array>

#include "kiln_text/ascii.hpp"
#include "model/stamp_parts.hpp"
#include "skerrydownloadmanager/clock/clock.hpp"
#include "skerrydownloadmanager/model/texts.hpp"

namespace skerrydownloadmanager::model {
namespace {

// Reads 1 to `most` digits at `at`.
std::optional<unsigned> digits(std::string_view s, std::size_t& at, std::size_t most) {
  std::size_t n = 0;
  unsigned value = 0;
  while (at < s.size() && n < most && s[at] >= '0' && s[at] <= '9') {
    value = value * 10 + static_cast<unsigned>(s[at] - '0');
    ++at;
    ++n;
  }
  if (n == 0) return std::nullopt;
  return value;
}

bool take(std::string_view s, std::size_t& at, char c) {
  if (at >= s.size() || s[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

std::string stamp_text(const clock::LocalTime& at) {
  return std::string(kMonths[static_cast<unsigned>(at.date.month()) - 1]) + " " +
         two_digits(static_cast<unsigned>(at.date.day())) + " " + two_digits(at.hour()) + ":" +
         two_digits(at.minute()) + ":" + two_digits(at.second()) + " " +
         std::to_string(static_cast<int>(at.date.year()));
}

std::string now_stamp() {
  return stamp_text(clock::now());
}

std::optional<clock::LocalTime> stamp_time(std::string_view text) {
  const std::string_view s = kiln_text::trim_ascii(text);
  if (s.size() < 4) return std::nullopt;
  std::optional<unsigned> month;
  for (unsigned i = 0; i < kMonths.size(); ++i) {
    if (s.substr(0, 3) == kMonths[i]) month = i + 1;
  }
  std::size_t at = 3;
  if (!month || !take(s, at, ' ')) return std::nullopt;
  const auto day = digits(s, at, 2);
  if (!day || !take(s, at, ' ')) return std::nullopt;
  const auto hour = digits(s, at, 2);
  if (!hour || !take(s, at, ':')) return std::nullopt;
  const auto minute = digits(s, at, 2);
  if (!minute || !take(s, at, ':')) return std::nullopt;
  const auto second = digits(s, at, 2);
  if (!second || !take(s, at, ' ')) return std::nullopt;
  const auto year = digits(s, at, 4);
  if (!year || at != s.size()) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(*year)},
                                         std::chrono::month{*month}, std::chrono::day{*day}};
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;

  // A time the clocks skipped (the spring change) is no local time. The zone is the one the C
  // library holds, renewed when it changes: mktime would read the zone file at every call.
  clock::zone_generation();
  const std::chrono::local_seconds wall =
      std::chrono::local_days(date) +
      std::chrono::seconds(*hour * 3600LL + *minute * 60LL + *second);
  const auto instant = clock::instant_of(wall);
  if (!instant) return std::nullopt;
  const auto local = clock::local_at(instant->time_since_epoch().count());
  clock::LocalTime out;
  out.instant = *instant;
  out.date = date;
  out.seconds_of_day = *hour * 3600 + *minute * 60 + *second;
  out.offset_seconds = local ? local->offset_seconds : 0;
  return out;
}

}  // namespace skerrydownloadmanager::model
