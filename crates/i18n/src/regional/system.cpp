/*
 * Finds out how the user's system writes dates and times. time_locale picks the locale name from
 * the environment, icu_facts asks ICU for that locale's patterns and first weekday, and from_facts
 * reads the field order and clock out of the patterns. When there is no short-date pattern,
 * from_name decides from the locale name alone. Failures along the way leave facts empty and are
 * not reported.
 */
#include "system.hpp"

#include <memory>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include "kiln_i18n/region.hpp"
#include "kiln_text/ascii.hpp"

namespace skerrydownloadmanager::regional {
namespace {

std::optional<std::string> pattern_of(icu::DateFormat* format) {
  // Only a SimpleDateFormat can give its pattern, so any other kind of format yields nothing.
  const auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format);
  if (simple == nullptr) return std::nullopt;
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  std::string out;
  pattern.toUTF8String(out);
  return out;
}

bool begins(std::string_view s, std::initializer_list<std::string_view> prefixes) {
  for (const auto p : prefixes) {
    if (s.starts_with(p)) return true;
  }
  return false;
}

}  // namespace

Regional from_name(std::string_view locale_name) {
  // The encoding is cut off and the rest brought to one spelling, so "en_US.UTF-8" and "en-us"
  // both become "en_us".
  std::string name(locale_name.substr(0, locale_name.find('.')));
  for (char& c : name) {
    c = c == '-' ? '_' : kiln_text::ascii_lower(c);
  }
  Regional r;
  // These are whole-name matches, unlike the prefix tests below: "en_gb" falls through and gets
  // day first, a 24-hour clock and Monday.
  if (name == "en_us" || name == "en_ph" || name == "en_ca" || name == "es_us") {
    r.order = DateOrder::Mdy;
    r.clock24 = false;
    r.week_start = 0;
    return r;
  }
  r.order = begins(name, {"ja", "zh", "ko", "hu", "lt", "mn"}) ? DateOrder::Ymd : DateOrder::Dmy;
  r.clock24 = !begins(name, {"en_au", "en_in"});
  r.week_start = begins(name, {"ja", "he"}) ? 0 : 1;
  return r;
}

Regional from_facts(const DateFacts& facts, std::string_view locale_name) {
  if (!facts.short_date || facts.short_date->empty()) return from_name(locale_name);
  const std::string& p = *facts.short_date;
  const auto at = [&](char letter) {
    const auto pos = p.find(letter);
    // A missing letter counts as standing at the end of the pattern, after the letters that are
    // present.
    return pos == std::string::npos ? p.size() : pos;
  };
  const auto d = at('d'), m = at('M'), y = at('y');
  Regional r;
  // In "M/d/yyyy" the month is at 0, the day at 2 and the year at 4, which gives Mdy. When no
  // letter is found all three are equal, both tests fail and the order is Dmy.
  r.order = (y < m && y < d) ? DateOrder::Ymd : m < d ? DateOrder::Mdy : DateOrder::Dmy;
  // The search is case-sensitive: "HH:mm:ss" means 24 hours, while "h:mm:ss" or no time pattern
  // means 12.
  r.clock24 = facts.time && facts.time->find('H') != std::string::npos;
  r.week_start = facts.first_weekday.value_or(0);
  return r;
}

DateFacts icu_facts(std::string_view locale_name) {
  if (locale_name.empty() || kiln_i18n::region::is_c_locale(locale_name)) return {};
  const std::string tag = kiln_i18n::region::Region::from_tag(locale_name).tag;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::forLanguageTag(tag.c_str(), status);
  if (U_FAILURE(status)) return {};
  DateFacts facts;
  std::unique_ptr<icu::DateFormat> date(
      icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  if (date) facts.short_date = pattern_of(date.get());
  std::unique_ptr<icu::DateFormat> time(
      icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
  if (time) facts.time = pattern_of(time.get());
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
  if (U_SUCCESS(status) && calendar) {
    const auto first = calendar->getFirstDayOfWeek(status);
    // ICU numbers Sunday as 1, so Monday, 2, becomes 1 here.
    if (U_SUCCESS(status))
      facts.first_weekday = static_cast<std::uint8_t>((first - UCAL_SUNDAY) % 7);
  }
  return facts;
}

std::string time_locale(const std::function<const char*(const char*)>& getenv) {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* v = getenv(name);
    // A variable set to an empty string is passed over like an unset one.
    if (v != nullptr && *v != '\0') return v;
  }
  return {};
}

}  // namespace skerrydownloadmanager::regional
