/*
 * Holds the date and time formats in force for the process and writes dates and times with them. A
 * settings block goes through effective, which takes either the block's own values or the
 * system's, and set stores the result behind a shared lock. Readers get a copy from current, and
 * before the first set they get the system's formats. The text functions take their formats or
 * clock as arguments, except clock_time, which asks current.
 */
#include "skerrydownloadmanager/regional/regional.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "system.hpp"

namespace skerrydownloadmanager::regional {
namespace {

// Read the optional under a shared lock and write it under an exclusive one; it is empty until the
// first set.
struct InForce {
  std::shared_mutex lock;
  std::optional<Formats> formats;
};

InForce& in_force() {
  static InForce f;
  return f;
}

std::string two(unsigned n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u", n);
  return buf;
}

}  // namespace

std::string_view to_string(DateOrder order) {
  switch (order) {
    case DateOrder::Dmy:
      return "dmy";
    case DateOrder::Mdy:
      return "mdy";
    case DateOrder::Ymd:
      return "ymd";
  }
  return "dmy";
}

std::optional<DateOrder> order_from(std::string_view name) {
  if (name == "dmy") return DateOrder::Dmy;
  if (name == "mdy") return DateOrder::Mdy;
  if (name == "ymd") return DateOrder::Ymd;
  return std::nullopt;
}

Regional system() {
  const std::string name = time_locale([](const char* n) { return std::getenv(n); });
  return from_facts(icu_facts(name), name);
}

Formats effective(const Regional& block) {
  // Without the custom flag the block's other values are ignored altogether.
  const Regional r = block.custom ? block : system();
  // A week start above 6 becomes 6, so a stored 255 still names a day.
  return Formats{block.custom, r.order, r.clock24, std::min<std::uint8_t>(r.week_start, 6)};
}

void set(const Regional& block) {
  // Worked out before the lock is taken, so readers don't wait while the system is asked.
  const Formats f = effective(block);
  std::unique_lock write(in_force().lock);
  in_force().formats = f;
}

Formats current() {
  {
    std::shared_lock read(in_force().lock);
    if (in_force().formats) return *in_force().formats;
  }
  // Read once: windows ask for the formats every frame, and the system's answer is frozen
  // at the first `set` anyway.
  static const Formats kBeforeSet = effective(system());
  return kBeforeSet;
}

std::string date_with(const Formats& formats, std::chrono::year_month_day date) {
  const std::string year = std::to_string(static_cast<int>(date.year()));
  const std::string month = two(static_cast<unsigned>(date.month()));
  const std::string day = two(static_cast<unsigned>(date.day()));
  switch (formats.order) {
    case DateOrder::Dmy:
      return day + "/" + month + "/" + year;
    case DateOrder::Mdy:
      return month + "/" + day + "/" + year;
    case DateOrder::Ymd:
      return year + "-" + month + "-" + day;
  }
  return {};
}

std::string time_text(unsigned hours, unsigned minutes, unsigned seconds, bool clock24) {
  if (clock24) return two(hours) + ":" + two(minutes) + ":" + two(seconds);
  // Hours 0 and 12 both show as 12: 0 gives 12 AM, 12 gives 12 PM and 21 gives 9 PM.
  const unsigned h = hours % 12 == 0 ? 12 : hours % 12;
  return std::to_string(h) + ":" + two(minutes) + ":" + two(seconds) + " " +
         std::string(i18n::t(hours < 12 ? "AM" : "PM"));
}

std::string format_with(const Formats& formats, std::chrono::year_month_day date,
                        std::uint32_t seconds_of_day) {
  // For 78065 seconds this gives hour 21, minute 1301 % 60 = 41 and second 5.
  return date_with(formats, date) + " " +
         time_text(seconds_of_day / 3600, (seconds_of_day / 60) % 60, seconds_of_day % 60,
                   formats.clock24);
}

std::string clock_time(unsigned hours, unsigned minutes, unsigned seconds) {
  return time_text(hours, minutes, seconds, current().clock24);
}

}  // namespace skerrydownloadmanager::regional
