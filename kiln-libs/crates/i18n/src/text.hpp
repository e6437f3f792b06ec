#pragma once
// ASCII text helpers for locale codes and tags.

#include <string>
#include <string_view>
#include <vector>

#include "kiln_text/ascii.hpp"

namespace kiln_i18n::text {

constexpr bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool all_alpha(std::string_view s);
bool all_digit(std::string_view s);
bool all_alnum(std::string_view s);
// The parts between separators, empty parts dropped.
std::vector<std::string_view> split_nonempty(std::string_view s, char sep);

}  // namespace kiln_i18n::text
