/*
 * Checks validation, cutting, lossy conversion and the round trip from encoding to decoding. The
 * rows sit mostly at the edges of what is well formed, where a wrong bound on a second byte would
 * show.
 */
#include "kiln_text/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

constexpr auto npos = std::string_view::npos;

// bad_at is the offset where the broken sequence starts, not of the byte that breaks it: for "a"
// E2 82 it is 1. npos means the whole text is well formed, and valid_utf8 must agree in every row.
TEST(Utf8, well_formed_only) {
  struct Case {
    std::string_view bytes;
    std::size_t bad_at;
  };
  const Case cases[] = {
      {"", npos},
      {"plain", npos},
      {"\xc3\xa9", npos},
      {"\xe2\x82\xac", npos},
      {"\xf0\x9f\x98\x80", npos},
      {"\xf4\x8f\xbf\xbf", npos},           // U+10FFFF, the last code point
      {"\xed\x9f\xbf", npos},               // U+D7FF, just below the surrogates
      {std::string_view("a\0b", 3), npos},  // NUL is a character like any other
      {"\xc3", 0},                          // cut short
      {"a\xe2\x82", 1},
      {"\xc0\xaf", 0},      // overlong
      {"\xe0\x9f\xbf", 0},  // overlong three-byte form
      {"\xf0\x8f\xbf\xbf", 0},
      {"\xed\xa0\x80", 0},      // surrogate
      {"\xf4\x90\x80\x80", 0},  // past U+10FFFF
      {"\xf5\x80\x80\x80", 0},
      {"\x80", 0},  // a lone continuation byte
      {"ok\xc3\xa9\xff", 4},
      {"\xe2\x28\xa1", 0},      // second byte not a continuation
      {"\xf0\x9f\x98\x28", 0},  // last byte not a continuation
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(kiln_text::invalid_utf8_at(c.bytes), c.bad_at);
    EXPECT_EQ(kiln_text::valid_utf8(c.bytes), c.bad_at == npos);
  }
}

// Asking for more characters than there are gives the whole length, as with 10 of "abc". In the
// row with two-byte letters, 2 characters are 2 + 1 = 3 bytes.
TEST(Utf8, prefix_never_splits_a_character) {
  struct Case {
    std::string_view text;
    std::size_t chars;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"", 3, 0},
      {"abc", 0, 0},
      {"abc", 2, 2},
      {"abc", 3, 3},
      {"abc", 10, 3},
      {"\xc3\xa9t\xc3\xa9", 1, 2},
      {"\xc3\xa9t\xc3\xa9", 2, 3},
      {"\xc3\xa9t\xc3\xa9", 3, 5},
      {"\xf0\x9f\x98\x80x", 1, 4},
      {"a\x80\x80"
       "b",
       1, 3},  // stray continuation bytes stay with what they follow
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)) + " " + std::to_string(c.chars));
    EXPECT_EQ(kiln_text::utf8_prefix_bytes(c.text, c.chars), c.bytes);
  }
}

// The number of replacements depends on how far each sequence was good. E0 80 AF gives three,
// because 80 is outside the range allowed after E0 and so each byte stands alone. In the mixed row
// F1 80 80, E1 80 and C2 give one each, since each is a good start cut off by the next byte.
TEST(Utf8, lossy_replaces_each_maximal_invalid_subpart) {
  struct Case {
    const char* what;
    // std::string and the s suffix keep the zero byte; a plain literal turned into a string would
    // end there.
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"valid text", "h\u00E9llo \u20AC \U0001F600", "h\u00E9llo \u20AC \U0001F600"},
      {"zero byte", "a\0b"s, "a\0b"s},
      {"lone continuation", "a\x80z", "a\uFFFDz"},
      {"truncated at the end", "a\xE2\x82", "a\uFFFD"},
      {"truncated four-byte", "\xF0\x9F\x98z", "\uFFFDz"},
      {"overlong two-byte", "\xC0\xAF", "\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},
      {"surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"never a lead byte", "\xFF\xF5", "\uFFFD\uFFFD"},
      {"mixed", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(kiln_text::lossy_utf8(c.bytes), c.expected);
  }
}

TEST(Utf8, code_points_read_back_as_they_were_written) {
  // U+07FF and U+0800 lie on either side of the step from two to three bytes, U+FFFF and U+10000
  // on that from three to four. U+FFFD is also the value given for broken input, so here only the
  // valid flag tells a real one apart.
  for (const char32_t value : {U'\0', U'a', U'\u00E9', U'\u07FF', U'\u0800', U'\uFFFD', U'\uFFFF',
                               U'\U00010000', U'\U0001F600', U'\U0010FFFF'}) {
    SCOPED_TRACE(static_cast<std::uint32_t>(value));
    std::string text;
    kiln_text::append_utf8(text, value);
    const kiln_text::CodePoint read = kiln_text::code_point_at(text, 0);
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.value, value);
    // The decoder must take exactly the bytes that were written.
    EXPECT_EQ(read.length, text.size());
  }
}

}  // namespace
