/*
 * Decodes UTF-8 one code point at a time and uses that to trim and split text on Unicode white
 * space. Both scans step by the length code_point_at returns, which is never 0, so they end on
 * malformed input too. The results are views into the caller's text and last no longer than it
 * does.
 */
#include "unicode_text.hpp"

namespace jvr_ipc::detail {

// Needs pos < s.size(). A malformed sequence gives its first byte as the value with length 1, so
// scanning resumes at the next byte.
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
  // The lead byte counts too: a three-byte sequence (n = 2) with two bytes left stops here.
  if (s.size() - pos <= n) return {c, 1};
  for (std::size_t i = 1; i <= n; ++i) {
    unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return {c, 1};
    value = (value << 6) | (next & 0x3F);
  }
  // Refuses overlong forms, such as E0 80 80 giving 0 below 0x800, and surrogates.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {c, 1};
  return {value, n + 1};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool seen_text = false;
  for (std::size_t pos = 0; pos < s.size();) {
    CodePoint cp = code_point_at(s, pos);
    if (!is_white_space(cp.value)) {
      if (!seen_text) begin = pos;
      seen_text = true;
      end = pos + cp.length;
    }
    pos += cp.length;
  }
  return seen_text ? s.substr(begin, end - begin) : std::string_view{};
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  bool in_word = false;
  for (std::size_t pos = 0; pos < s.size();) {
    CodePoint cp = code_point_at(s, pos);
    if (is_white_space(cp.value)) {
      if (in_word) out.push_back(s.substr(start, pos - start));
      in_word = false;
    } else if (!in_word) {
      start = pos;
      in_word = true;
    }
    pos += cp.length;
  }
  if (in_word) out.push_back(s.substr(start));
  return out;
}

}  // namespace jvr_ipc::detail
