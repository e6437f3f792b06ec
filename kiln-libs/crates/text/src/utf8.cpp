/*
 * Decodes, encodes and checks UTF-8. Validation and lossy conversion both advance by the length
 * that code_point_at reports, so they agree on where a broken sequence ends. utf8_prefix_bytes
 * does not decode: it only counts bytes that are not continuation bytes.
 */
#include "kiln_text/utf8.hpp"

namespace kiln_text {
namespace {

bool in(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

bool continues(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

}  // namespace

// The first byte is read without a bounds check, so callers test the offset first. The length
// returned is at least 1, which is what lets their loops end.
CodePoint code_point_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};

  // The length, the first payload bits and the allowed range of the second byte, which is
  // where overlong forms, surrogates and values past U+10FFFF are refused.
  std::size_t length = 0;
  char32_t value = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 could only begin overlong forms, so they fall through to the last branch, as do
  // lone continuation bytes and 0xF5 upwards.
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
    const unsigned char next = byte(i);
    const bool fits = i == 1 ? in(next, low, high) : continues(next);
    // i counts the bytes that fitted; the one that failed is left for the next step. In F0 9F 98
    // 'z' the length is 3 and the z survives.
    if (!fits) return {0xFFFD, i, false};
    // For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
    value = (value << 6) | (next & 0x3Fu);
  }
  return {value, length, true};
}

void append_utf8(std::string& out, char32_t value) {
  const auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (value < 0x80) {
    put(value);
  } else if (value < 0x800) {
    // U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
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

std::size_t invalid_utf8_at(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // ASCII runs are most text: no decoding for them.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const CodePoint cp = code_point_at(text, i);
    if (!cp.valid) return i;
    i += cp.length;
  }
  return std::string_view::npos;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  // Only a first guess: a single bad byte grows to the three bytes of U+FFFD.
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const CodePoint cp = code_point_at(bytes, i);
    if (cp.valid) {
      out.append(bytes.substr(i, cp.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    i += cp.length;
  }
  return out;
}

std::size_t utf8_prefix_bytes(std::string_view text, std::size_t chars) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (continues(static_cast<unsigned char>(text[i]))) continue;
    // Returns at the start of the character after the last one wanted, so trailing continuation
    // bytes are included. For C3 A9 't' and one character, the t at offset 2 ends the search.
    if (seen++ == chars) return i;
  }
  return text.size();
}

}  // namespace kiln_text
