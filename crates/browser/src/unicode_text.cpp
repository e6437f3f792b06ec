/*
 * Decodes the UTF-8 character at a position and reports how many bytes it takes; anything
 * malformed comes back as its single byte with length 1, so a caller that steps by the length
 * always moves on.
 */
#include "unicode_text.hpp"

namespace jvr_browser::detail {

// pos must lie inside s, since the first byte is read without a check.
CodePoint code_point_at(std::string_view s, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = byte(pos);
  if (c < 0x80) return {c, 1};
  std::size_t n = 0;
  char32_t value = 0;
  char32_t min = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 1;
    value = c & 0x1F;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 2;
    value = c & 0x0F;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 3;
    value = c & 0x07;
    min = 0x10000;
  } else {
    return {c, 1};
  }
  if (s.size() - pos <= n) return {c, 1};
  for (std::size_t i = 1; i <= n; ++i) {
    unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return {c, 1};
    value = (value << 6) | (next & 0x3F);
  }
  // min catches overlong forms: E0 80 80 would give 0, below 0x800.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {c, 1};
  return {value, n + 1};
}

}  // namespace jvr_browser::detail
