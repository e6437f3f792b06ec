/*
 * Tests for five ASCII space characters and collapses text at Unicode white space, which also
 * removes leading and trailing runs.
 */
#include "html/chars.hpp"

#include "kiln_text/space.hpp"

namespace jvr_engine::html::detail {

bool is_ascii_space(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

std::string collapse_white_space(std::string_view text) {
  std::string out;
  for (std::string_view word : kiln_text::unicode_words(text)) {
    if (!out.empty()) out.push_back(' ');
    out.append(word);
  }
  return out;
}

}  // namespace jvr_engine::html::detail
