/*
 * Decodes each character by hand: the lead byte gives the length and first bits, each following
 * byte adds six. C0, C1 and F5 upwards can't start a well-formed character.
 */
#pragma once

#include <cstdint>
#include <string_view>

namespace jvr_engine::state {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
inline bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      cp = b & 0x07u;
    } else {
      return false;
    }
    if (s.size() - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<std::uint8_t>(s[i + k]);
      if ((c & 0xC0u) != 0x80u) return false;
      // For E2 82 AC the value grows from 0x2 to 0x82 to 0x20AC, the euro sign.
      cp = (cp << 6) | (c & 0x3Fu);
    }
    // Only the finished value shows an overlong form: E0 80 80 yields 0, below 0x800.
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
      return false;
    }
    i += len;
  }
  return true;
}

}  // namespace jvr_engine::state
