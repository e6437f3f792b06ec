/*
 * Converts between UTF-8 and code points with ICU's macros.
 */
#include "utf.hpp"

#include <unicode/utf8.h>

namespace tk::text {

std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  // Each code point uses at least one byte, so the byte count is enough room.
  out.reserve(s.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const auto length = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(bytes, i, length, c);
    out.push_back(static_cast<char32_t>(c));
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  char buf[4];
  int32_t n = 0;
  // The macro checks nothing: c must be a valid code point, which takes at most four bytes.
  U8_APPEND_UNSAFE(buf, n, static_cast<UChar32>(c));
  out.append(buf, static_cast<std::size_t>(n));
}

}  // namespace tk::text
