// Stamps of the list file and the dates of the list's date columns.
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <array>
#include <memory>

#include "kiln_i18n/bidi.hpp"
#include "model/stamp_parts.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "speech.hpp"

namespace skerrydownloadmanager::model {

namespace texts {

// The result is the short date, a space and the time, or an empty string when the tag, either
// formatter or either text fails; when_in takes the empty string as the sign to use the regional
// format.
std::string locale_date_time(std::string_view region_tag, const clock::LocalTime& at) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::forLanguageTag(std::string(region_tag), status);
  if (U_FAILURE(status)) return {};
  std::unique_ptr<icu::DateFormat> date(
      icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  std::unique_ptr<icu::DateFormat> time(
      icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
  if (!date || !time) return {};
  // The fields are local already: format them as if they were UTC.
  date->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
  time->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
  const auto days = std::chrono::sys_days(at.date).time_since_epoch().count();
  // ICU counts milliseconds since 1970, so 2 January 1970 at 01:00:00 is (1 * 86400 + 3600) * 1000
  // = 90000000. Both formatters must stay on UTC, or the local fields would be shifted a second
  // time.
  const UDate when =
      (static_cast<double>(days) * 86400.0 + static_cast<double>(at.seconds_of_day)) * 1000.0;
  icu::UnicodeString d, t;
  date->format(when, d);
  time->format(when, t);
  std::string ds, ts;
  d.toUTF8String(ds);
  t.toUTF8String(ts);
  if (ds.empty() || ts.empty()) return {};
  return ds + " " + ts;
}

std::string when_in(const Speech& s, const clock::LocalTime& at) {
  // Custom formats come before both the English form and the locale's. The left-to-right isolate
  // keeps the date's parts in order inside right-to-left text.
  if (s.formats.custom) {
    return kiln_i18n::wrap(kiln_i18n::kLri,
                           regional::format_with(s.formats, at.date, at.seconds_of_day));
  }
  if (s.english) {
    // The table counts from zero while months count from 1, so March reads entry 2; the date must
    // hold a real month.
    return std::string(kMonths[static_cast<unsigned>(at.date.month()) - 1]) + " " +
           two_digits(static_cast<unsigned>(at.date.day())) + " " +
           regional::time_text(at.hour(), at.minute(), at.second(), s.formats.clock24) + " " +
           std::to_string(static_cast<int>(at.date.year()));
  }
  std::string text = locale_date_time(s.region_tag, at);
  if (text.empty()) text = regional::format_with(s.formats, at.date, at.seconds_of_day);
  return kiln_i18n::wrap(kiln_i18n::kLri, text);
}

}  // namespace texts

std::string when_text(const clock::LocalTime& at) {
  return texts::when_in(texts::Speech::current(), at);
}

// A stamp that cannot be read as a time is shown unchanged.
std::string date_text(std::string_view stamp) {
  const auto at = stamp_time(stamp);
  return at ? when_text(*at) : std::string(stamp);
}

}  // namespace skerrydownloadmanager::model
