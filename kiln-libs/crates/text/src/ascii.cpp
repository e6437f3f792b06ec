/*
 * ASCII case folding, comparison and trimming. The whole-string functions go byte by byte through
 * the one-character overloads, and the prefix and suffix tests cut a piece and compare it with
 * same_ascii.
 */
#include "kiln_text/ascii.hpp"

#include <algorithm>

namespace kiln_text {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = ascii_lower(c);
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = ascii_upper(c);
  return out;
}

bool same_ascii(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool starts_with_ascii(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && same_ascii(text.substr(0, prefix.size()), prefix);
}

bool ends_with_ascii(std::string_view text, std::string_view tail) {
  // The size test must come first: the unsigned subtraction would wrap for a longer tail, and
  // substr would then throw.
  return text.size() >= tail.size() && same_ascii(text.substr(text.size() - tail.size()), tail);
}

std::string_view trim_ascii(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  // Some byte is not space here, so the second search finds one too; " a b " gives 3 - 1 + 1 = 3
  // bytes.
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace kiln_text
