/*
 * Converts between HTTP date text and whole seconds of system time. Parsing tries three layouts in
 * turn, each with a fresh Cursor over the same trimmed text. The layout parsers judge only the
 * shape and fill a Fields, whose ranges and weekday are then checked in one place. Formatting
 * writes the first layout only. Both directions index kDays and kMonths by number, so the order of
 * those tables must stay.
 */
#include "http_date.hpp"

#include <array>
#include <cstdint>

#include "kiln_text/ascii.hpp"

namespace jvr_engine::http {
namespace {

constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Fields {
  unsigned weekday = 0;  // 0 = Sunday
  int year = 0;
  unsigned month = 0;  // 1 to 12
  unsigned day = 0;
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
};

// Reads the text from the front, one expected piece at a time.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : rest_(text) {}

  // Consumes the piece only on a match, which lets a caller try another alternative at the same
  // spot.
  bool literal(std::string_view piece) {
    if (!rest_.starts_with(piece)) return false;
    rest_.remove_prefix(piece.size());
    return true;
  }

  template <std::size_t N>
  std::optional<unsigned> name(const std::array<std::string_view, N>& names) {
    for (unsigned i = 0; i < N; ++i) {
      // The first match wins, so no name in a table may be the start of a later one.
      if (literal(names[i])) return i;
    }
    return std::nullopt;
  }

  // Takes exactly `count` digits, leading zeros included, and consumes nothing on failure: "06"
  // with a count of 2 gives 6.
  std::optional<unsigned> digits(std::size_t count) {
    if (rest_.size() < count) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      char c = rest_[i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    rest_.remove_prefix(count);
    return value;
  }

  // "hh:mm:ss"
  bool clock(Fields& f) {
    auto h = digits(2);
    if (!h || !literal(":")) return false;
    auto m = digits(2);
    if (!m || !literal(":")) return false;
    auto s = digits(2);
    if (!s) return false;
    f.hour = *h;
    f.minute = *m;
    f.second = *s;
    return true;
  }

  bool at_end() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<Fields> imf_fixdate(std::string_view text) {
  Cursor c(text);
  Fields f;
  auto wd = c.name(kDays);
  if (!wd || !c.literal(", ")) return std::nullopt;
  auto day = c.digits(2);
  if (!day || !c.literal(" ")) return std::nullopt;
  auto mon = c.name(kMonths);
  if (!mon || !c.literal(" ")) return std::nullopt;
  auto year = c.digits(4);
  // Requiring the end here refuses text that has anything after the zone.
  if (!year || !c.literal(" ") || !c.clock(f) || !c.literal(" GMT") || !c.at_end()) {
    return std::nullopt;
  }
  f.weekday = *wd;
  f.day = *day;
  // The table index starts at 0 and the month at 1: "Nov" is found at 10 and becomes 11.
  f.month = *mon + 1;
  f.year = static_cast<int>(*year);
  return f;
}

// "Sunday, 06-Nov-94 08:49:37 GMT"
std::optional<Fields> rfc850(std::string_view text) {
  Cursor c(text);
  Fields f;
  auto wd = c.name(kLongDays);
  if (!wd || !c.literal(", ")) return std::nullopt;
  auto day = c.digits(2);
  if (!day || !c.literal("-")) return std::nullopt;
  auto mon = c.name(kMonths);
  if (!mon || !c.literal("-")) return std::nullopt;
  auto year = c.digits(2);
  if (!year || !c.literal(" ") || !c.clock(f) || !c.literal(" GMT") || !c.at_end()) {
    return std::nullopt;
  }
  f.weekday = *wd;
  f.day = *day;
  f.month = *mon + 1;
  // Two digits are placed between 1970 and 2069: 94 gives 1994, 69 gives 2069 and 70 gives 1970.
  f.year = static_cast<int>(*year < 70 ? 2000 + *year : 1900 + *year);
  return f;
}

// "Sun Nov  6 08:49:37 1994"
std::optional<Fields> asctime(std::string_view text) {
  Cursor c(text);
  Fields f;
  auto wd = c.name(kDays);
  if (!wd || !c.literal(" ")) return std::nullopt;
  auto mon = c.name(kMonths);
  if (!mon || !c.literal(" ")) return std::nullopt;
  // A one-digit day is padded with a second space: in "Nov  6" the first space is already
  // consumed, this takes the other and reads one digit, while "Nov 16" reads two.
  std::optional<unsigned> day = c.literal(" ") ? c.digits(1) : c.digits(2);
  if (!day || !c.literal(" ") || !c.clock(f) || !c.literal(" ")) return std::nullopt;
  auto year = c.digits(4);
  if (!year || !c.at_end()) return std::nullopt;
  f.weekday = *wd;
  f.day = *day;
  f.month = *mon + 1;
  f.year = static_cast<int>(*year);
  return f;
}

}  // namespace

std::optional<std::chrono::sys_seconds> parse_http_date(std::string_view text) {
  text = kiln_text::trim_ascii(text);
  auto f = imf_fixdate(text);
  if (!f) f = rfc850(text);
  if (!f) f = asctime(text);
  if (!f) return std::nullopt;
  // The digits were read without limits, so 99 can arrive as an hour. A second of 60 is refused
  // too.
  if (f->year < 1970 || f->hour > 23 || f->minute > 59 || f->second > 59) return std::nullopt;

  const std::chrono::year_month_day date{std::chrono::year(f->year), std::chrono::month(f->month),
                                         std::chrono::day(f->day)};
  // Catches days the month lacks, such as 31 Nov or 29 Feb 1995, before the date is turned into a
  // day count.
  if (!date.ok()) return std::nullopt;
  const std::chrono::sys_days days(date);
  // The weekday must agree with the date: 6 Nov 1994 was a Sunday, encoded 0, which is also the
  // index of "Sun".
  if (std::chrono::weekday(days).c_encoding() != f->weekday) return std::nullopt;
  return std::chrono::sys_seconds(days) + std::chrono::hours(f->hour) +
         std::chrono::minutes(f->minute) + std::chrono::seconds(f->second);
}

namespace {

// Writes the last two decimal digits, zero-padded: 6 gives "06".
std::string two(unsigned n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

std::string http_date_text(std::chrono::sys_seconds time) {
  // Rounding down rather than toward zero keeps the time of day non-negative before 1970: one
  // second before the epoch is 31 Dec 1969, 23:59:59.
  const auto days = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::year_month_day date(days);
  const std::chrono::hh_mm_ss clock(time - days);
  const std::chrono::weekday weekday(days);
  const int year = static_cast<int>(date.year());
  // The year is written as two pairs, 1994 as 19 and 94, and the month loses 1 to index its table.
  return std::string(kDays[weekday.c_encoding()]) + ", " + two(static_cast<unsigned>(date.day())) +
         " " + std::string(kMonths[static_cast<unsigned>(date.month()) - 1]) + " " +
         two(static_cast<unsigned>(year / 100)) + two(static_cast<unsigned>(year % 100)) + " " +
         two(static_cast<unsigned>(clock.hours().count())) + ":" +
         two(static_cast<unsigned>(clock.minutes().count())) + ":" +
         two(static_cast<unsigned>(clock.seconds().count())) + " GMT";
}

}  // namespace jvr_engine::http
