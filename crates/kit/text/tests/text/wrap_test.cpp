/*
 * Checks how text is split and shortened: line wrapping, joining of paragraph lines, ellipses,
 * sentences with slots, label widths and grapheme clusters. Most wrapping cases and the ellipsis
 * cases pass a counting function in place of a font, so the expected results can be worked out by
 * hand; one wrapping test measures with the real dialog font. The cluster test takes its cases
 * from a data file and rebuilds the UTF-8 text and the expected pieces from each usable line.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jvr_toolkit/text/layer.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::winui {
namespace {

using Lines = std::vector<std::string>;

// Every grapheme one unit wide, CJK characters two: wrapping decisions become countable.
float units(std::string_view s) {
  float w = 0;
  for (std::string_view g : graphemes(s)) {
    // The first byte decides: 0xe3 to 0xe9 lead the characters U+3000 to U+9FFF, so 日 (0xe6)
    // counts two, while Thai (0xe0) counts one.
    const auto c = static_cast<unsigned char>(g[0]);
    w += c >= 0xe3 && c <= 0xe9 ? 2 : 1;
  }
  return w;
}

// At width 4, "abcd" of "abcd.ef" would fit, but the period may not start a line, so "d" moves
// down with it and gives "abc" and "d.ef". In the mixed case "abc " takes 4 of 9 units and two CJK
// characters take 4 more; a third would make 10, so the line ends at 8.
TEST(WrapLines, breaks_between_words_inside_long_words_and_around_cjk_punctuation) {
  struct Case {
    const char* name;
    std::string text;
    // When not even one character fits, as with 0.5, words stay whole instead of being cut to
    // nothing.
    float width;
    Lines want;
  } cases[] = {
      {"empty text", "", 10, {""}},
      {"final line feed", "a\n", 10, {"a", ""}},
      {"carriage return dropped", "a\r\nb", 10, {"a", "b"}},
      {"two words fit, the third goes down", "one two three", 7, {"one two", "three"}},
      {"equal width fits", "one two", 7, {"one two"}},
      {"leading spaces of a piece kept", "  ab cd", 5, {"  ab", "cd"}},
      {"address broken at the last grapheme that fits", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"a period never starts a line", "abcd.ef", 4, {"abc", "d.ef"}},
      {"a closing parenthesis takes one down with it", "(abcd)", 5, {"(abc", "d)"}},
      {"a word breaks at its last space", "ab cdefgh", 4, {"ab", "cdef", "gh"}},
      {"narrower than any character", "ab cd", 0.5f, {"ab", "cd"}},
      {"japanese between any two characters", "日本語の文章", 6, {"日本語", "の文章"}},
      {"a long vowel mark moves down with the character before", "あいうー", 6, {"あい", "うー"}},
      {"a full stop moves down with the character before", "あいう。", 6, {"あい", "う。"}},
      {"cjk run joins the latin line and is cut", "abc 日本語日本語", 9, {"abc 日本", "語日本語"}},
      {"tab is no break point", "a\tb c", 3, {"a\tb", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wrap_lines_by(units, c.text, c.width), c.want);
  }
}

TEST(WrapLines, measures_in_the_dialog_font) {
  tk::Context ctx;
  theme::load_fonts_for(ctx, "en", false);
  // The measured width itself still fits, and one point less sends "two" to its own line.
  const float two = text_width_font(ctx, tahoma(), "one two").x;
  EXPECT_EQ(wrap_lines(ctx, "one two three", two), (Lines{"one two", "three"}));
  EXPECT_EQ(wrap_lines(ctx, "one two three", two - 1), (Lines{"one", "two", "three"}));
}

// A single line feed joins lines, and one or more blank lines leave exactly one between
// paragraphs. The space is dropped only when the scripts on both sides do without spaces, so Latin
// followed by Japanese keeps it.
TEST(Reflow, joins_paragraph_lines_with_spaces_except_between_unspaced_scripts) {
  struct Case {
    std::string text, want;
  } cases[] = {
      {"Line one\nline two\n\nNext", "Line one line two\n\nNext"},
      {"日本語の\n文章です", "日本語の文章です"},
      {"Latin text\n日本語", "Latin text 日本語"},
      {"ภาษา\nไทย", "ภาษาไทย"},
      {"  padded  \n\n\n  lines ", "padded\n\nlines"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(reflow(c.text), c.want);
  }
  // Through paragraph_text, English keeps its line feeds and German is reflowed.
  EXPECT_EQ(paragraph_text("en", "a\nb"), "a\nb");
  EXPECT_EQ(paragraph_text("de", "a\nb"), "a b");
}

// The dots take three units. At 13 that leaves ten letters: all at the start, or 4 at the start
// and 6 at the end. At 6 it leaves three, split 1 and 2. Below three units the dots are still
// returned, though they are wider than the limit.
TEST(Ellipsize, keeps_the_longest_start_or_start_and_end_that_fit) {
  struct Case {
    std::string text;
    float width;
    std::string end, middle;
  } cases[] = {
      {"short", 5, "short", "short"},
      {"abcdefghijklmnop", 13, "abcdefghij...", "abcd...klmnop"},
      {"abcdefghijklmnop", 3, "...", "..."},
      {"abcdefghijklmnop", 2, "...", "..."},
      {"abcdefghijklmnop", 0, "...", "..."},
      {"ab cdefgh", 6, "ab ...", "a...gh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.width));
    EXPECT_EQ(ellipsize_by(units, c.text, c.width), c.end);
    EXPECT_EQ(ellipsize_middle_by(units, c.text, c.width), c.middle);
  }
}

// The outer vector holds lines, the inner one the pieces of a line. Only listed names become
// slots, so {other} stays in the text, as does a brace that is never closed. Spaces beside a slot
// are dropped, and empty text gives one line without pieces.
TEST(SentencePieces, splits_known_placeholders_into_slots) {
  using T = Piece::Text;
  using S = Piece::Slot;
  const std::string_view kb[] = {"kb"};
  const std::string_view files[] = {"files"};
  struct Case {
    std::string text;
    // A view of kb or files above, which therefore have to outlive the table.
    std::span<const std::string_view> names;
    std::vector<std::vector<Piece>> want;
  } cases[] = {
      {"Maximum download speed for one file {kb} KBytes/sec",
       kb,
       {{{T{"Maximum download speed for one file"}}, {S{"kb"}}, {T{"KBytes/sec"}}}}},
      {"Download {files} files at the same time",
       files,
       {{{T{"Download"}}, {S{"files"}}, {T{"files at the same time"}}}}},
      {"Download {files} files at the same time",
       {},
       {{{T{"Download {files} files at the same time"}}}}},
      {"{kb} first\nthen {other} {kb}",
       kb,
       {{{S{"kb"}}, {T{"first"}}}, {{T{"then {other}"}}, {S{"kb"}}}}},
      {"open {kb no close", kb, {{{T{"open {kb no close"}}}}},
      {"", kb, {{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(sentence_pieces(c.text, c.names), c.want);
  }
}

// For a label of 50, the given 54 and 60 are kept. 53 is below 50 + 4 and 80 is too wide, so both
// give 50 + 16 = 66. NAN means no given width: 50.5 + 16 = 66.5 becomes 67.
TEST(LabelWidth, fits_the_given_width_with_four_points_to_spare) {
  struct Case {
    float w, given, want;
  } cases[] = {{50, 60, 60}, {50, 53, 66}, {50, 80, 66}, {50, 54, 54}, {50.5f, NAN, 67}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(label_width_for(c.w, c.given), c.want);
  }
}

TEST(OneLine, line_breaks_become_single_spaces) {
  EXPECT_EQ(one_line("a\r\nb"), "a b");
  // Only a carriage return followed by a line feed counts as one break; the reverse order gives
  // two spaces.
  EXPECT_EQ(one_line("a\n\rb\rc"), "a  b c");
  EXPECT_TRUE(no_line_start(U'ー'));
  EXPECT_TRUE(no_line_start(U'%'));
  EXPECT_FALSE(no_line_start(U'a'));
  EXPECT_FALSE(no_line_start(U'日'));
}

// The Unicode data's own test of extended grapheme clusters.
TEST(Graphemes, cut_as_the_unicode_grapheme_break_test_says) {
  std::ifstream in(JVR_GRAPHEME_TEST);
  ASSERT_TRUE(in) << JVR_GRAPHEME_TEST;
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    // Drops the trailing comment, so lines that hold only a comment become empty and are passed
    // over.
    line = line.substr(0, line.find('#'));
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string text, token;
    // Starts with one open, empty cluster. ÷ opens another only when the last has content, so the
    // leading ÷ adds nothing and the final one leaves an empty cluster that is removed below. "÷
    // 0061 × 0308 ÷ 0062 ÷" gives two: "a" with its mark, and "b".
    std::vector<std::string> want(1);
    bool surrogate = false;
    while (fields >> token) {
      if (token == "÷") {
        if (!want.back().empty()) want.emplace_back();
      } else if (token != "×") {
        const auto c = static_cast<char32_t>(std::stoul(token, nullptr, 16));
        surrogate = surrogate || (c >= 0xd800 && c <= 0xdfff);
        std::string utf8;
        // Encodes the code point as UTF-8, six bits per continuation byte: U+0308 becomes 0xcc
        // 0x88.
        if (c < 0x80) {
          utf8 = char(c);
        } else if (c < 0x800) {
          utf8 = {char(0xc0 | (c >> 6)), char(0x80 | (c & 0x3f))};
        } else if (c < 0x10000) {
          utf8 = {char(0xe0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3f)), char(0x80 | (c & 0x3f))};
        } else {
          utf8 = {char(0xf0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3f)),
                  char(0x80 | ((c >> 6) & 0x3f)), char(0x80 | (c & 0x3f))};
        }
        want.back() += utf8;
        text += utf8;
      }
    }
    if (surrogate) continue;  // not expressible in UTF-8
    if (want.back().empty()) want.pop_back();
    SCOPED_TRACE(line);
    const auto got = graphemes(text);
    // The clusters are views into text, so they are copied into strings to compare with want.
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), want);
    ++checked;
  }
  // Keeps a file that is empty or read wrongly from passing with hardly a comparison made.
  EXPECT_GT(checked, 500);
}

}  // namespace
}  // namespace skerrydownloadmanager::winui
