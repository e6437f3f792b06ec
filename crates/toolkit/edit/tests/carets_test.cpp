#include "jvr_toolkit/edit/carets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.hpp"
#include "jvr_toolkit/edit/keys.hpp"
#include "jvr_toolkit/edit/text.hpp"

namespace tk::edit {
namespace {

using tktest::press;

// Ten points a character, whatever it is.
float ten(std::string_view s) {
  return 10.f * float(char_count(s));
}

// Arabic letters alef, beh, jeem: one character each, written right to left.
#define ALEF "\u0627"
#define BEH "\u0628"
#define JEEM "\u062c"

struct Line {
  const char* name;
  std::string_view text;
  std::vector<float> x;                    // the caret before each index, 0 … count
  std::vector<std::size_t> left_to_right;  // the carets in screen order
};

// "ab" then the Arabic run, shown as "ab" followed by jeem, beh, alef; the Arabic run first,
// shown reversed before " ab"; digits inside Arabic, shown beh "12" alef.
const Line kLines[] = {
    {"latin then arabic", "ab" ALEF BEH JEEM, {0, 10, 20, 40, 30, 50}, {0, 1, 2, 4, 3, 5}},
    {"arabic then latin", ALEF BEH JEEM " ab", {0, 20, 10, 30, 40, 50, 60}, {0, 2, 1, 3, 4, 5, 6}},
    {"digits in arabic", ALEF "12" BEH, {0, 30, 20, 10, 40}, {0, 3, 2, 1, 4}},
    {"latin only", "abc", {0, 10, 20, 30}, {0, 1, 2, 3}},
};

TEST(LineCarets, CaretsOfMixedLinesSitInScreenOrder) {
  for (const Line& l : kLines) {
    SCOPED_TRACE(l.name);
    const LineCarets carets(l.text, ten);
    for (std::size_t i = 0; i < l.x.size(); ++i)
      EXPECT_EQ(carets.x(i), l.x[i]) << "index " << i;
    EXPECT_EQ(carets.width(), l.x.back());
    // Every caret is reachable by a click on it, and Right and Left walk the screen order.
    for (std::size_t k = 0; k < l.left_to_right.size(); ++k) {
      const std::size_t i = l.left_to_right[k];
      EXPECT_EQ(carets.nearest(l.x[i] + 2), i);
      const auto right = carets.beside(i, true);
      const auto left = carets.beside(i, false);
      if (k + 1 < l.left_to_right.size())
        EXPECT_EQ(right, l.left_to_right[k + 1]) << "right of " << i;
      else
        EXPECT_EQ(right, std::nullopt);
      if (k > 0)
        EXPECT_EQ(left, l.left_to_right[k - 1]) << "left of " << i;
      else
        EXPECT_EQ(left, std::nullopt);
    }
  }
}

TEST(LineCarets, ASelectionAcrossRunsCoversItsCharactersWhereTheyAreShown) {
  using Spans = std::vector<std::pair<float, float>>;
  struct Case {
    const char* name;
    std::string_view text;
    std::size_t lo, hi;
    Spans want;
  };
  const Case cases[] = {
      {"b and alef, beh: split by jeem", "ab" ALEF BEH JEEM, 1, 4, {{10, 20}, {30, 50}}},
      {"the whole arabic run", "ab" ALEF BEH JEEM, 2, 5, {{20, 50}}},
      {"beh alone", ALEF BEH JEEM " ab", 1, 2, {{10, 20}}},
      {"digits and beh", ALEF "12" BEH, 1, 4, {{0, 30}}},
      {"latin", "abc", 1, 3, {{10, 30}}},
      {"nothing", "ab" ALEF, 1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LineCarets(c.text, ten).spans(c.lo, c.hi), c.want);
  }
}

TEST(EditorKeys, ArrowsMoveOnTheScreenAndWordKeysInTheText) {
  constexpr Modifiers kShift{.shift = true};
  constexpr Modifiers kCtrl{.ctrl = true, .command = true};
  struct Case {
    const char* name;
    std::string_view text;
    std::size_t caret, anchor;
    bool multiline;
    Event key;
    std::size_t want_caret, want_anchor;
  };
  const std::string_view mixed = "ab" ALEF BEH JEEM " cd";
  const Case cases[] = {
      {"right into the arabic run", mixed, 2, 2, false, press(Key::ArrowRight), 4, 4},
      {"right inside it goes back in the text", mixed, 4, 4, false, press(Key::ArrowRight), 3, 3},
      {"left from its right end", mixed, 5, 5, false, press(Key::ArrowLeft), 3, 3},
      {"shift right keeps the anchor", mixed, 4, 2, false, press(Key::ArrowRight, kShift), 3, 2},
      {"a selection collapses to its right end on the screen", mixed, 2, 3, false,
       press(Key::ArrowRight), 3, 3},
      {"and to its left end", mixed, 3, 4, false, press(Key::ArrowLeft), 4, 4},
      // Latin and Arabic letters make one word.
      {"ctrl right steps words in the text", mixed, 0, 0, false, press(Key::ArrowRight, kCtrl), 6,
       6},
      {"right at a line's end goes to the next line", "ab\ncd", 2, 2, true, press(Key::ArrowRight),
       3, 3},
      {"left at a line's start goes to the line before", "ab\ncd", 3, 3, true,
       press(Key::ArrowLeft), 2, 2},
      {"right at the end stays", "ab", 2, 2, false, press(Key::ArrowRight), 2, 2},
      {"a password's mask is one left-to-right run", ALEF BEH, 0, 0, false, press(Key::ArrowRight),
       1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorState s;
    s.range = CharRange{c.caret, c.anchor, std::nullopt};
    std::string text(c.text);
    const bool password = std::string_view(c.name).find("password") != std::string_view::npos;
    handle(s, text, c.key, {.multiline = c.multiline, .password = password}, ten);
    ASSERT_TRUE(s.range);
    EXPECT_EQ(s.range->caret, c.want_caret);
    EXPECT_EQ(s.range->anchor, c.want_anchor);
  }
}

TEST(EditorKeys, ClicksAndCaretsOfAMixedLineFollowTheScreen) {
  const std::string text =
      "x\n"
      "ab" ALEF BEH JEEM;
  EXPECT_EQ(caret_x(text, 2 + 3, {.multiline = true}, ten), 40.f);
  EXPECT_EQ(caret_x(text, 2 + 4, {.multiline = true}, ten), 30.f);
  EXPECT_EQ(index_at_x(text, 2, 7, 41, {.multiline = true}, ten), 2u + 3);
  // A password shows its mask from left to right.
  EXPECT_EQ(caret_x(text, 2 + 3, {.multiline = true, .password = true}, ten), 30.f);
}

// The rest of a batch of sources compiled together must not see these.
#undef ALEF
#undef BEH
#undef JEEM

}  // namespace
}  // namespace tk::edit
