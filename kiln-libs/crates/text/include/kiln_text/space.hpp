#pragma once
// Unicode white space (the White_Space property) in UTF-8 text. Bytes that are not well-formed
// UTF-8 are never white space, so a broken sequence stays in the text.

#include <cstddef>
#include <string_view>
#include <vector>

namespace kiln_text {

constexpr bool unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The byte length of the white-space character that starts at `at`; 0 for any other
// character and past the end.
std::size_t unicode_space_at(std::string_view text, std::size_t at);

// Without white space at either end, or at the end only.
std::string_view trim_unicode(std::string_view text);
std::string_view trim_unicode_end(std::string_view text);

// The non-empty runs between white space.
std::vector<std::string_view> unicode_words(std::string_view text);

}  // namespace kiln_text
