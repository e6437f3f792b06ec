#pragma once

#include <string_view>

namespace skerrydownloadmanager::settings {

// The text without white space at either end.
inline std::string_view trim_white(std::string_view text) {
  constexpr std::string_view kWhite = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kWhite);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhite) - first + 1);
}

}  // namespace skerrydownloadmanager::settings
