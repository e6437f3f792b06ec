/*
 * Strips Unicode white space from both ends of a UTF-8 text. The result is a view into the
 * caller's bytes, which must outlive it. Each end is decoded one code point at a time, and
 * trimming there stops at a code point that is not white space or at bytes that do not decode.
 */
#include "text/utf8.hpp"

#include <cstdint>
#include <optional>

namespace jvr_cli {
namespace {

struct Decoded {
  char32_t code = 0;
  std::size_t length = 0;
};

// The code point at the front of text; none for a malformed, overlong or surrogate sequence.
std::optional<Decoded> decode(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  // Read without a size check, so text must not be empty; both loops in trim_unicode see to that.
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    // least is the smallest code point that needs this length. The bytes C0 A0 give 0x20, which is
    // below 0x80, so they are refused as overlong and not trimmed as a space.
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E3 80 80 goes from 0x3 to 0xC0 to 0x3000.
    code = (code << 6) | (byte(i) & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return Decoded{code, length};
}

bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string_view trim_unicode(std::string_view text) {
  while (!text.empty()) {
    auto d = decode(text);
    if (!d || !white_space(d->code)) break;
    text.remove_prefix(d->length);
  }
  // From the back: step over continuation bytes to the start of the last code point.
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80)
      --start;
    auto d = decode(text.substr(start));
    // The code point must reach the very end: with a space and a stray continuation byte, one byte
    // of two decodes, and both stay.
    if (!d || d->length != text.size() - start || !white_space(d->code)) break;
    text.remove_suffix(d->length);
  }
  return text;
}

}  // namespace jvr_cli
