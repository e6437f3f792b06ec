#pragma once
// Dates and times as the system's region writes them or in the user's own way: a date
// order, a 12- or 24-hour clock and a first day of the week.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skerrydownloadmanager::regional {

enum class DateOrder : std::uint8_t { Dmy, Mdy, Ymd };

// "dmy", "mdy", "ymd": the JSON names.
std::string_view to_string(DateOrder order);
std::optional<DateOrder> order_from(std::string_view name);

// The settings block "regional".
struct Regional {
  bool custom = false;
  DateOrder order = DateOrder::Dmy;
  bool clock24 = true;
  std::uint8_t week_start = 1;  // 0 = Sunday … 6 = Saturday
  bool operator==(const Regional&) const = default;
};

// The formats in force; week_start is always 0 to 6.
struct Formats {
  bool custom = false;
  DateOrder order = DateOrder::Dmy;
  bool clock24 = true;
  std::uint8_t week_start = 1;
  bool operator==(const Formats&) const = default;
};

// The system's date order, clock and first weekday, `custom` false.
Regional system();
Formats effective(const Regional& block);
void set(const Regional& block);
Formats current();

std::string date_with(const Formats& formats, std::chrono::year_month_day date);
// "21:41:05", or "9:41:05 PM" with the translated AM or PM.
std::string time_text(unsigned hours, unsigned minutes, unsigned seconds, bool clock24);
std::string format_with(const Formats& formats, std::chrono::year_month_day date,
                        std::uint32_t seconds_of_day);
// A time of day in the clock of the formats in force.
std::string clock_time(unsigned hours, unsigned minutes, unsigned seconds);

}  // namespace skerrydownloadmanager::regional
