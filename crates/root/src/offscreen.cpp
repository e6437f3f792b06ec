#include "skerrydownloadmanager/root/offscreen.hpp"
#include "kiln_text/ascii.hpp"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string>

namespace skerrydownloadmanager {
namespace {

std::optional<std::string_view> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string_view(value);
}

std::optional<float> number(std::string_view text) {
  text = kiln_text::trim_ascii(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

namespace detail {

bool offscreen_of(std::optional<std::string_view> value) {
  return value == "1";
}

Position offscreen_at_of(std::optional<std::string_view> value) {
  constexpr Position kFar{-20000, -20000};
  if (!value) return kFar;
  const auto comma = value->find(',');
  if (comma == std::string_view::npos) return kFar;
  const auto x = number(value->substr(0, comma));
  const auto y = number(value->substr(comma + 1));
  if (!x || !y) return kFar;
  return Position{*x, *y};
}

}  // namespace detail

bool offscreen() {
  static const bool on = detail::offscreen_of(env("JVR_OFFSCREEN"));
  return on;
}

Position offscreen_at() {
  return detail::offscreen_at_of(env("JVR_OFFSCREEN_AT"));
}

}  // namespace skerrydownloadmanager
