#pragma once
// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF, no sequence cut
// short.

#include <cstddef>
#include <string>
#include <string_view>

namespace kiln_text {

// One step through UTF-8 text. An invalid sequence is its maximal subpart: the longest start of
// a well-formed sequence (at least one byte), read as U+FFFD with valid false.
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 1;  // bytes taken
  bool valid = false;
};

// The code point that starts at byte `at`, which must lie inside the text.
CodePoint code_point_at(std::string_view text, std::size_t at);

// `value` encoded; it must be a Unicode scalar value.
void append_utf8(std::string& out, char32_t value);

// The offset of the first byte that does not start a well-formed sequence; npos for none.
std::size_t invalid_utf8_at(std::string_view text);

inline bool valid_utf8(std::string_view text) {
  return invalid_utf8_at(text) == std::string_view::npos;
}

// The bytes as UTF-8, each maximal invalid subpart replaced by one U+FFFD, as decoders
// commonly do.
std::string lossy_utf8(std::string_view bytes);

// The byte length of the first `chars` code points: the place to cut the text without
// splitting a character. A byte that continues a sequence never starts a code point.
std::size_t utf8_prefix_bytes(std::string_view text, std::size_t chars);

}  // namespace kiln_text
