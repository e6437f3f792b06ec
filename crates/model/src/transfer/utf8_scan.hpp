/*
 * Decodes UTF-8 by hand and writes it back. next_code_point reports how many bytes it took, at
 * least 1 even for a broken sequence, so a loop that steps by that length moves on. lossy_utf8 is
 * such a loop: it copies good sequences unchanged and writes the replacement through append_utf8.
 */
#pragma once
// Reading UTF-8 one code point at a time; a broken sequence reads as U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace skerrydownloadmanager::transfer {

struct CodePoint {
  char32_t value = 0;
  std::size_t length = 1;  // bytes taken
};

// `at` must be below s.size(), because the first byte is read without a check.
inline CodePoint next_code_point(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = byte(at);
  if (c < 0x80) return {c, 1};
  std::size_t n = 0;
  // These bound the second byte only. The narrower limits set below refuse overlong forms (E0,
  // F0), surrogates (ED) and values above U+10FFFF (F4).
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t value = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 1;
    value = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 2;
    value = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 3;
    value = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return {0xFFFD, 1};
  }
  // The longest valid start of a sequence is replaced as one.
  for (std::size_t i = 1; i <= n; ++i) {
    if (at + i >= s.size()) return {0xFFFD, i};
    const unsigned char b = byte(at + i);
    const unsigned char low = i == 1 ? lo : 0x80, high = i == 1 ? hi : 0xBF;
    // The offending byte is not consumed: E2 41 gives length 1, and 41 is then read as "A".
    if (b < low || b > high) return {0xFFFD, i};
    // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
    value = (value << 6) | (b & 0x3F);
  }
  return {value, n + 1};
}

// The range is not checked here; `c` has to be a valid code point.
inline void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The bytes as UTF-8 with every broken sequence replaced by U+FFFD.
inline std::string lossy_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t at = 0; at < s.size();) {
    const CodePoint cp = next_code_point(s, at);
    if (cp.value == 0xFFFD) {
      append_utf8(out, 0xFFFD);
    } else {
      out.append(s.substr(at, cp.length));
    }
    at += cp.length;
  }
  return out;
}

}  // namespace skerrydownloadmanager::transfer
