#include "html/chars.hpp"

namespace jvr_engine::html::detail {

namespace {

bool in(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

}  // namespace

CodePoint code_point_at(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};

  // The well-formed sequences: the length, the first payload bits and the allowed range of the
  // second byte, which is where overlong forms, surrogates and values past U+10FFFF are refused.
  std::size_t length = 0;
  char32_t value = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (in(lead, 0xC2, 0xDF)) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (in(lead, 0xE0, 0xEF)) {
    length = 3;
    value = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (in(lead, 0xF0, 0xF4)) {
    length = 4;
    value = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0xFFFD, 1, false};
  }

  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size()) return {0xFFFD, i, false};
    unsigned char next = byte(i);
    bool fits = i == 1 ? in(next, low, high) : in(next, 0x80, 0xBF);
    if (!fits) return {0xFFFD, i, false};
    value = (value << 6) | (next & 0x3Fu);
  }
  return {value, length, true};
}

void append_utf8(std::string& out, char32_t value) {
  auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (value < 0x80) {
    put(value);
  } else if (value < 0x800) {
    put(0xC0 | (value >> 6));
    put(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    put(0xE0 | (value >> 12));
    put(0x80 | ((value >> 6) & 0x3F));
    put(0x80 | (value & 0x3F));
  } else {
    put(0xF0 | (value >> 18));
    put(0x80 | ((value >> 12) & 0x3F));
    put(0x80 | ((value >> 6) & 0x3F));
    put(0x80 | (value & 0x3F));
  }
}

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
  CodePoint cp = code_point_at(text, at);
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
    i += w != 0 ? w : code_point_at(text, i).length;
    if (w == 0) end = i;
  }
  return text.substr(0, end);
}

}  // namespace jvr_engine::html::detail
