/*
 * Finds white space by decoding one code point at a time, so that a byte inside a longer character
 * is never taken for a space. The views returned point into the caller's text and are valid only
 * as long as it is.
 */
#include "kiln_text/space.hpp"

#include "kiln_text/utf8.hpp"

namespace kiln_text {

std::size_t unicode_space_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const CodePoint cp = code_point_at(text, at);
  return cp.valid && unicode_space(cp.value) ? cp.length : 0;
}

std::string_view trim_unicode_end(std::string_view text) {
  // Forwards, so that every step lands on the start of a character.
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t space = unicode_space_at(text, i);
    i += space != 0 ? space : code_point_at(text, i).length;
    // Moves only past text, so inner spaces are kept once more text follows: for "a b " it goes to
    // 1, then 3, and stays there.
    if (space == 0) end = i;
  }
  return text.substr(0, end);
}

std::string_view trim_unicode(std::string_view text) {
  while (const std::size_t space = unicode_space_at(text, 0))
    text.remove_prefix(space);
  return trim_unicode_end(text);
}

std::vector<std::string_view> unicode_words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (const std::size_t space = unicode_space_at(text, i)) {
      i += space;
      continue;
    }
    const std::size_t start = i;
    // The first character is known not to be a space, so this takes at least one step and no empty
    // word is stored.
    while (i < text.size() && unicode_space_at(text, i) == 0)
      i += code_point_at(text, i).length;
    out.push_back(text.substr(start, i - start));
  }
  return out;
}

}  // namespace kiln_text
