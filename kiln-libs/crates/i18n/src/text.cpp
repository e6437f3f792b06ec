/*
 * Tests and splits locale codes by ASCII rules alone, without consulting the C locale.
 */
#include "text.hpp"

#include <algorithm>

#include "kiln_text/ascii.hpp"

namespace kiln_i18n::text {

// True for an empty text, so callers check the length themselves.
bool all_alpha(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return is_alpha(c); });
}

bool all_digit(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return is_digit(c); });
}

bool all_alnum(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return is_alpha(c) || is_digit(c); });
}

// The views point into s, whose storage must outlive them. An empty text gives no parts.
std::vector<std::string_view> split_nonempty(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t end = s.find(sep, start);
    if (end == std::string_view::npos) end = s.size();
    if (end > start) parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace kiln_i18n::text
