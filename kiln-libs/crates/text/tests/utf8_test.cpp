#include "kiln_text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

constexpr auto npos = std::string_view::npos;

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

}  // namespace
