#include <gtest/gtest.h>

#include "jvr_toolkit/edit/text.hpp"

namespace tk::edit {
namespace {

TEST(EditText, IndicesCountScalarValuesNotBytes) {
  const std::string_view s = "a\u00e9\u4e2d\U0001F600b";
  EXPECT_EQ(char_count(s), 5u);
  EXPECT_EQ(byte_of(s, 2), 3u);
  EXPECT_EQ(byte_of(s, 4), 10u);
  EXPECT_EQ(byte_of(s, 9), s.size());
  EXPECT_EQ(chars(s, 1, 3), "\u00e9\u4e2d");
}

TEST(EditText, StepsFollowGraphemesAndWords) {
  struct Case {
    std::string_view text;
    std::size_t from;
    std::size_t next_g, prev_g, next_w, prev_w;
  };
  // "e" + combining acute is one grapheme of two characters; a flag is two regional indicators.
  const Case cases[] = {
      {"one two  three", 0, 1, 0, 4, 0},
      {"one two  three", 5, 6, 4, 9, 4},
      {"one two  three", 8, 9, 7, 9, 4},
      {"one two  three", 14, 14, 13, 14, 9},
      {"e\u0301x", 0, 2, 0, 3, 0},
      {"e\u0301x", 2, 3, 0, 3, 0},
      {"\U0001F1E9\U0001F1EA!", 0, 2, 0, 2, 0},
      {"path/to/file.txt", 5, 6, 4, 7, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.from));
    EXPECT_EQ(next_grapheme(c.text, c.from), c.next_g);
    EXPECT_EQ(prev_grapheme(c.text, c.from), c.prev_g);
    EXPECT_EQ(next_word(c.text, c.from), c.next_w);
    EXPECT_EQ(prev_word(c.text, c.from), c.prev_w);
  }
}

TEST(EditText, WordAndLineAroundAnIndex) {
  EXPECT_EQ(word_at("say hello there", 6), (std::pair<std::size_t, std::size_t>{4, 9}));
  EXPECT_EQ(word_at("say hello there", 15), (std::pair<std::size_t, std::size_t>{10, 15}));
  EXPECT_EQ(line_at("ab\ncde\n", 4), (std::pair<std::size_t, std::size_t>{3, 6}));
  EXPECT_EQ(line_at("ab\ncde\n", 7), (std::pair<std::size_t, std::size_t>{7, 7}));
  EXPECT_EQ(line_at("ab\ncde\n", 2), (std::pair<std::size_t, std::size_t>{0, 2}));
}

}  // namespace
}  // namespace tk::edit
