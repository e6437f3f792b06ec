#pragma once
// What the system says of the user's dates and times.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "skerrydownloadmanager/regional/regional.hpp"

namespace skerrydownloadmanager::regional {

struct DateFacts {
  std::optional<std::string> short_date;      // a pattern such as "dd.MM.yyyy"
  std::optional<std::string> time;            // a pattern such as "HH:mm:ss"
  std::optional<std::uint8_t> first_weekday;  // 0 = Sunday
};

// The block the facts give; without a short-date pattern the locale name decides.
Regional from_facts(const DateFacts& facts, std::string_view locale_name);

// The rule for a bare locale name ("en_US.UTF-8") when no pattern can be read.
Regional from_name(std::string_view locale_name);

// ICU's patterns and first weekday for a locale name; nothing for an empty or C locale.
DateFacts icu_facts(std::string_view locale_name);

// LC_ALL, else LC_TIME, else LANG.
std::string time_locale(const std::function<const char*(const char*)>& getenv);

}  // namespace skerrydownloadmanager::regional
