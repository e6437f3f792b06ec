#pragma once
// Colour text shared by the runtime reader and the compiled-in tables.

#include <cstdint>
#include <optional>
#include <string_view>

#include "kiln_text/hex.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"

namespace skerrydownloadmanager::palette::detail {

// Blanks around and every leading "#" taken off, as both colour readers do.
constexpr std::string_view strip_colour_text(std::string_view text) {
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  while (!text.empty() && text.front() == '#')
    text.remove_prefix(1);
  return text;
}

// c × alpha / 255 rounded to nearest, as theme files premultiply.
constexpr std::uint8_t premultiply(std::uint8_t c, std::uint8_t alpha) {
  const unsigned t = unsigned{c} * alpha + 128;
  return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// Exactly 6 or 8 hexadecimal digits, nothing else.
constexpr std::optional<Colour> digits_to_colour(std::string_view digits) {
  if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
  std::uint8_t v[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int hi = kiln_text::hex_value(digits[i]);
    const int lo = kiln_text::hex_value(digits[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    v[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  const std::uint8_t a = v[3];
  if (a == 255) return Colour{v[0], v[1], v[2], 255};
  if (a == 0) return Colour{};
  return Colour{premultiply(v[0], a), premultiply(v[1], a), premultiply(v[2], a), a};
}

}  // namespace skerrydownloadmanager::palette::detail
