#include "html/chars.hpp"

#include "kiln_text/utf8.hpp"

namespace jvr_engine::html::detail {

bool is_ascii_space(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::size_t white_space_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const kiln_text::CodePoint cp = kiln_text::code_point_at(text, at);
  return cp.valid && is_white_space(cp.value) ? cp.length : 0;
}

std::string collapse_white_space(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (std::size_t w = white_space_at(text, i)) {
      i += w;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && white_space_at(text, i) == 0)
      ++i;
    if (!out.empty()) out.push_back(' ');
    out.append(text.substr(start, i - start));
  }
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  while (std::size_t w = white_space_at(text, 0))
    text.remove_prefix(w);
  // Walk forwards so that the last character is found on a code-point boundary.
  std::size_t end = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t w = white_space_at(text, i);
    i += w != 0 ? w : kiln_text::code_point_at(text, i).length;
    if (w == 0) end = i;
  }
  return text.substr(0, end);
}

}  // namespace jvr_engine::html::detail
