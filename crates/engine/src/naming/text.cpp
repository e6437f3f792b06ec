/*
 * Converts between UTF-8 and code points and measures text in both encodings. No input is refused:
 * what is invalid becomes U+FFFD, and decode moves on by at least one byte each turn, so it ends
 * on arbitrary bytes. The UTF-8 lengths must agree with what encode writes, because names are
 * measured against byte budgets with them.
 */
#include "naming/text.hpp"

namespace jvr_engine::naming {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The length a lead byte announces and the range its first continuation byte must fall in,
// which rules out overlong forms, surrogates and values above U+10FFFF.
struct Lead {
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

// 0xED has to be tested before the wider range that contains it. Stray continuation bytes, 0xC0,
// 0xC1 and anything from 0xF5 up get length 0, which marks them as no lead at all.
Lead lead_of(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {};
}

}  // namespace

std::u32string decode(std::string_view utf8) {
  std::u32string out;
  // Each code point uses up at least one byte, so this is enough for the whole result.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    const Lead lead = lead_of(b);
    if (lead.length == 0) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // Strips the length marker: a lead of 2 keeps five bits (0x1F), a lead of 4 keeps three
    // (0x07).
    char32_t c = b & (0xFF >> (lead.length + 1));
    std::size_t taken = 1;
    for (; taken < lead.length && i + taken < utf8.size(); ++taken) {
      const auto next = static_cast<unsigned char>(utf8[i + taken]);
      const unsigned char low = taken == 1 ? lead.low : 0x80;
      const unsigned char high = taken == 1 ? lead.high : 0xBF;
      // The offending byte is not consumed: E2 82 41 gives one U+FFFD for the first two bytes, and
      // 0x41 is then read afresh as "A".
      if (next < low || next > high) break;
      c = (c << 6) | (next & 0x3F);
    }
    out.push_back(taken == lead.length ? c : kReplacement);
    i += taken;
  }
  return out;
}

std::string encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // U+20AC becomes E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::size_t utf8_length(char32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000 || c > 0x10FFFF) return 3;  // as encode writes what it cannot encode
  return 4;
}

std::size_t utf8_length(std::u32string_view text) {
  std::size_t n = 0;
  for (char32_t c : text)
    n += utf8_length(c);
  return n;
}

// Code points above U+FFFF take a surrogate pair, hence two units.
std::size_t utf16_length(std::u32string_view text) {
  std::size_t n = 0;
  for (char32_t c : text)
    n += (c >= 0x10000 && c <= 0x10FFFF) ? 2 : 1;
  return n;
}

}  // namespace jvr_engine::naming
