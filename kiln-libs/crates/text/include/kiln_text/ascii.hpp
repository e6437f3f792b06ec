#pragma once
// Letter case of ASCII letters only: every other byte, UTF-8 included, stays as it is, so byte
// offsets into the result are those of the input and no locale is consulted.

#include <string>
#include <string_view>

namespace kiln_text {

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

// Equal once ASCII letters are lower-cased.
bool same_ascii(std::string_view a, std::string_view b);
bool starts_with_ascii(std::string_view text, std::string_view prefix);
bool ends_with_ascii(std::string_view text, std::string_view tail);

// Without leading and trailing ASCII white space (space, tab, CR, LF, VT, FF).
std::string_view trim_ascii(std::string_view text);

}  // namespace kiln_text
