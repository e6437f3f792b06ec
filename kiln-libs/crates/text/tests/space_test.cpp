#include "kiln_text/space.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(UnicodeSpace, TheWhiteSpacePropertyAndNothingBesideIt) {
  // Both ends of the ranges U+0009 to U+000D and U+2000 to U+200A are here, so a bound moved
  // inwards fails.
  for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680',
                     U'\u2000', U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'})
    EXPECT_TRUE(kiln_text::unicode_space(c)) << int(c);
  // Zero-width space, BOM and the neighbours of each range are not white space.
  for (char32_t c : {U'\b', U'\x0E', U'\x1F', U'!', U'\u0084', U'\u00A1', U'\u1FFF', U'\u200B',
                     U'\u2027', U'\u202A', U'\u2060', U'\u3001', U'\uFEFF', U'\uFFFD'})
    EXPECT_FALSE(kiln_text::unicode_space(c)) << int(c);
}

// Each text goes through both functions, and the expected values differ where it begins with white
// space. In the row with E3 80 80 80 the first three bytes are U+3000, and the fourth is a stray
// byte at which trimming from the front must stop.
TEST(UnicodeSpace, TrimmingStopsAtTextAndAtBrokenBytes) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
    std::string_view end_trimmed;
  };
  const Case cases[] = {
      {"", "", ""},
      {" \t\r\n", "", ""},
      {"\u3000\u00A0name\u2003 ", "name", "\u3000\u00A0name"},
      {"a b", "a b", "a b"},
      {" \xc2 ", "\xc2", " \xc2"},                       // a cut sequence is text
      {"\x85x\xa0", "\x85x\xa0", "\x85x\xa0"},           // lone bytes that name spaces in Latin-1
      {"\xc0\xa0x", "\xc0\xa0x", "\xc0\xa0x"},           // an overlong space
      {"\xe3\x80\x80\x80", "\x80", "\xe3\x80\x80\x80"},  // a stray byte after a space
      {"\xf0\x9f\x98\x80\u2028", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(kiln_text::trim_unicode(c.text), c.trimmed);
    EXPECT_EQ(kiln_text::trim_unicode_end(c.text), c.end_trimmed);
  }
}

TEST(UnicodeSpace, WordsAreTheRunsBetweenSpaces) {
  using Words = std::vector<std::string_view>;
  struct Case {
    std::string_view text;
    Words words;
  };
  // A text of spaces alone gives no words, and two tabs in a row give no empty word between them.
  // In the last row the lone FF and the cut E2 80 are each a word.
  const Case cases[] = {
      {"", Words{}},
      {"\u3000 \u2029", Words{}},
      {" one\u00A0two\t\tthree ", Words{"one", "two", "three"}},
      {"\xff\u2000\xe2\x80", Words{"\xff", "\xe2\x80"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(kiln_text::unicode_words(c.text), c.words);
  }
  // U+2003 takes three bytes. Offset 0 holds a letter and offset 5 lies past the end; both give 0.
  EXPECT_EQ(kiln_text::unicode_space_at("a\u2003", 1), 3u);
  EXPECT_EQ(kiln_text::unicode_space_at("a\u2003", 0), 0u);
  EXPECT_EQ(kiln_text::unicode_space_at("a", 5), 0u);
}

}  // namespace
