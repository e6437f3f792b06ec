#include <algorithm>
#include <cmath>
#include <string>

#include "colour_text.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"

namespace skerrydownloadmanager::palette {

namespace {

std::uint8_t unmultiply(std::uint8_t c, std::uint8_t alpha) {
  if (alpha == 0 || alpha == 255) return c;
  const float v = std::trunc(static_cast<float>(c) * (255.0f / static_cast<float>(alpha)) + 0.5f);
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::string to_hex(Colour c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  auto put = [&](std::uint8_t v) {
    out += kDigits[v >> 4];
    out += kDigits[v & 15];
  };
  put(unmultiply(c.r, c.a));
  put(unmultiply(c.g, c.a));
  put(unmultiply(c.b, c.a));
  if (c.a != 255) put(c.a);
  return out;
}

std::optional<Colour> parse_hex(std::string_view text) {
  while (!text.empty() && is_blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back()))
    text.remove_suffix(1);
  while (!text.empty() && text.front() == '#')
    text.remove_prefix(1);
  return detail::digits_to_colour(text);
}

}  // namespace skerrydownloadmanager::palette
