/*
 * Counts and splits UTF-8 text by code points, graphemes, words and lines. Apart from byte_of,
 * which gives a byte offset, the positions handed out are code point indices, and char_of turns
 * bytes back into them. Grapheme and word steps share boundaries, which builds the whole list anew
 * on each call, while line_at searches for \n by itself.
 */
#include "jvr_toolkit/edit/text.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <vector>

namespace tk::edit {

std::size_t char_count(std::string_view text) {
  const auto* b = reinterpret_cast<const uint8_t*>(text.data());
  const auto n = static_cast<int32_t>(text.size());
  std::size_t count = 0;
  for (int32_t i = 0; i < n; ++count)
    U8_FWD_1(b, i, n);
  return count;
}

std::size_t byte_of(std::string_view text, std::size_t index) {
  const auto* b = reinterpret_cast<const uint8_t*>(text.data());
  const auto n = static_cast<int32_t>(text.size());
  int32_t i = 0;
  // An index past the end stops at text.size().
  for (std::size_t k = 0; k < index && i < n; ++k)
    U8_FWD_1(b, i, n);
  return static_cast<std::size_t>(i);
}

std::string_view chars(std::string_view text, std::size_t lo, std::size_t hi) {
  const std::size_t a = byte_of(text, lo);
  const std::size_t b = byte_of(text, hi);
  // With hi below lo the plain difference would wrap round, so the view is empty instead.
  return text.substr(a, b > a ? b - a : 0);
}

namespace {

std::size_t char_of(std::string_view text, std::size_t byte) {
  return char_count(text.substr(0, byte));
}

// Boundaries as character indices, 0 and the end included; with their segment kinds.
struct Boundaries {
  std::vector<std::size_t> at;
};

Boundaries boundaries(std::string_view text, UBreakIteratorType type) {
  Boundaries out;
  UErrorCode err = U_ZERO_ERROR;
  // The UText refers to the caller's bytes without copying them. ICU calls do nothing once err
  // holds a failure, so one check covers both opens.
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &err);
  UBreakIterator* it = ubrk_open(type, "", nullptr, 0, &err);
  if (U_SUCCESS(err)) ubrk_setUText(it, ut, &err);
  if (U_SUCCESS(err)) {
    // Over a UTF-8 UText ICU reports byte offsets, hence char_of.
    for (int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it))
      out.at.push_back(char_of(text, static_cast<std::size_t>(b)));
  } else {
    // Without ICU's rules every character is a step of its own.
    const std::size_t n = char_count(text);
    for (std::size_t i = 0; i <= n; ++i)
      out.at.push_back(i);
  }
  if (it) ubrk_close(it);
  utext_close(ut);
  if (out.at.empty() || out.at.front() != 0) out.at.insert(out.at.begin(), 0);
  return out;
}

bool blank_from(std::string_view text, std::size_t lo, std::size_t hi) {
  for (char c : chars(text, lo, hi))
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

}  // namespace

std::size_t next_grapheme(std::string_view text, std::size_t index) {
  for (std::size_t b : boundaries(text, UBRK_CHARACTER).at)
    if (b > index) return b;
  return char_count(text);
}

std::size_t prev_grapheme(std::string_view text, std::size_t index) {
  std::size_t prev = 0;
  for (std::size_t b : boundaries(text, UBRK_CHARACTER).at) {
    if (b >= index) break;
    prev = b;
  }
  return prev;
}

std::vector<std::size_t> grapheme_stops(std::string_view text, std::size_t lo, std::size_t hi) {
  const std::string_view part = chars(text, lo, hi);
  std::vector<std::size_t> out;
  for (std::size_t b : boundaries(part, UBRK_CHARACTER).at)
    out.push_back(lo + b);
  if (out.empty() || out.back() != hi) out.push_back(hi);
  return out;
}

std::size_t next_word(std::string_view text, std::size_t index) {
  const auto at = boundaries(text, UBRK_WORD).at;
  for (std::size_t k = 0; k + 1 < at.size(); ++k) {
    if (at[k] <= index) continue;
    // Blank segments are passed over: "one two" splits at 0, 3, 4 and 7, and from 0 the segment at
    // 3 is the space, so the result is 4.
    if (!blank_from(text, at[k], at[k + 1])) return at[k];
  }
  return char_count(text);
}

std::size_t prev_word(std::string_view text, std::size_t index) {
  const auto at = boundaries(text, UBRK_WORD).at;
  // k is tested before it is lowered, so at[0] is the last start tried and a list of one never
  // enters the loop.
  for (std::size_t k = at.size(); k-- > 1;) {
    const std::size_t start = at[k - 1];
    if (start >= index) continue;
    if (!blank_from(text, start, at[k])) return start;
  }
  return 0;
}

std::pair<std::size_t, std::size_t> word_at(std::string_view text, std::size_t index) {
  const auto at = boundaries(text, UBRK_WORD).at;
  // A blank run is a segment too: index 3 of "one two" gives {3, 4}.
  for (std::size_t k = 0; k + 1 < at.size(); ++k)
    if (index >= at[k] && index < at[k + 1]) return {at[k], at[k + 1]};
  // At the end: the last segment.
  if (at.size() >= 2) return {at[at.size() - 2], at.back()};
  return {index, index};
}

std::pair<std::size_t, std::size_t> line_at(std::string_view text, std::size_t index) {
  const std::size_t byte = byte_of(text, index);
  // Searching from the byte before index puts a caret just before a \n on the line which that \n
  // ends: in "ab\ncd" index 2 gives {0, 2} and index 3 gives {3, 5}. At byte 0 the subtraction
  // would wrap.
  const std::size_t nl_before = byte == 0 ? std::string_view::npos : text.rfind('\n', byte - 1);
  const std::size_t start_byte = nl_before == std::string_view::npos ? 0 : nl_before + 1;
  const std::size_t nl_after = text.find('\n', byte);
  const std::size_t end_byte = nl_after == std::string_view::npos ? text.size() : nl_after;
  return {char_of(text, start_byte), char_of(text, end_byte)};
}

}  // namespace tk::edit
