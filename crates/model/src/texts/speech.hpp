#pragma once
// The language and regional formats a text is written in. The public texts use the ones in
// force; tests write in other languages without changing the process's.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "jvr_engine/url/url.hpp"
#include "kiln_i18n/format.hpp"
#include "kiln_i18n/i18n.hpp"
#include "skerrydownloadmanager/clock/clock.hpp"
#include "skerrydownloadmanager/regional/regional.hpp"

namespace skerrydownloadmanager::model::texts {

struct Speech {
  const kiln_i18n::I18n* store = nullptr;
  kiln_i18n::Lang lang = kiln_i18n::kEnglish;
  std::shared_ptr<const kiln_i18n::format::Format> format;
  bool english = true;
  regional::Formats formats;
  // The user's locale, for its own short date and time.
  std::string region_tag;

  static Speech current();

  std::string_view t(std::string_view source) const { return store->t(lang, source); }
  std::string integer(std::uint64_t n) const;
};

std::string size_in(const Speech& s, std::uint64_t bytes);
std::string size3_in(const Speech& s, std::uint64_t bytes);
std::string rate_in(const Speech& s, double bytes_per_second);
std::string time_in(const Speech& s, double seconds);
std::string unit_in(const Speech& s, double value, std::uint16_t decimals, std::string_view templ);
std::string when_in(const Speech& s, const clock::LocalTime& at);

// The locale's short date and its default time, joined by a space; empty when the locale's
// formats give no text.
std::string locale_date_time(std::string_view region_tag, const clock::LocalTime& at);

}  // namespace skerrydownloadmanager::model::texts
