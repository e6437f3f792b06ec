#pragma once
// ASCII text helpers for locale codes and tags.

#include <string>
#include <string_view>
#include <vector>

namespace kiln_i18n::text {

constexpr bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
constexpr char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
constexpr char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool all_alpha(std::string_view s);
bool all_digit(std::string_view s);
bool all_alnum(std::string_view s);
std::string lower(std::string_view s);
std::string upper(std::string_view s);
std::string_view trim(std::string_view s);
bool iequal(std::string_view a, std::string_view b);
// The parts between separators, empty parts dropped.
std::vector<std::string_view> split_nonempty(std::string_view s, char sep);

}  // namespace kiln_i18n::text
