/*
 * Walks and builds UTF-8 text with ICU's macros, one code point at a time.
 */
#include "utf8.hpp"

#include <unicode/utf8.h>

namespace kiln_i18n::utf8 {

// Needs pos below text.size(), since the macro reads a byte before it checks the end.
char32_t next(std::string_view text, std::size_t& pos) {
  auto i = static_cast<int32_t>(pos);
  UChar32 c = 0;
  U8_NEXT_OR_FFFD(text.data(), i, static_cast<int32_t>(text.size()), c);
  pos = static_cast<std::size_t>(i);
  return static_cast<char32_t>(c);
}

// The macro does not check c, so it must be a valid code point.
void append(std::string& out, char32_t c) {
  char buf[U8_MAX_LENGTH];
  int32_t len = 0;
  U8_APPEND_UNSAFE(buf, len, static_cast<UChar32>(c));
  out.append(buf, static_cast<std::size_t>(len));
}

bool is_ascii(std::string_view text) {
  for (const char ch : text) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

}  // namespace kiln_i18n::utf8
