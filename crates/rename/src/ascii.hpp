#pragma once
// Letter case compared the way Windows file names are compared here: ASCII letters only.

#include <algorithm>
#include <string_view>

namespace skerrydownloadmanager::deferred_rename {

inline char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool equal_ascii_nocase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

inline bool ends_with_ascii_nocase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() &&
         equal_ascii_nocase(text.substr(text.size() - tail.size()), tail);
}

}  // namespace skerrydownloadmanager::deferred_rename
