#pragma once
// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF, no sequence cut
// short.

#include <cstddef>
#include <string_view>

namespace kiln_text {

// The offset of the first byte that does not start a well-formed sequence; npos for none.
std::size_t invalid_utf8_at(std::string_view text);

inline bool valid_utf8(std::string_view text) {
  return invalid_utf8_at(text) == std::string_view::npos;
}

// The byte length of the first `chars` code points: the place to cut the text without
// splitting a character. A byte that continues a sequence never starts a code point.
std::size_t utf8_prefix_bytes(std::string_view text, std::size_t chars);

}  // namespace kiln_text
