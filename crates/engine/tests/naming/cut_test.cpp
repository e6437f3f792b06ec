#include "jvr_engine/naming/cut.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "naming/repeat.hpp"

namespace {

using jvr_engine::naming::clamp_to;
using jvr_engine::naming::cut;
using jvr_engine::naming::numbered_name;
using jvr_engine::naming::stem_and_ext;
using jvr_engine::naming::StemExt;

using naming_test::repeat;

// Clusters used below, with their UTF-8 sizes.
const std::string kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";  // 25
const std::string kFinland = "\U0001F1EB\U0001F1EE";                                       // 8
const std::string kSweden = "\U0001F1F8\U0001F1EA";                                        // 8
const std::string kAcuteE = "e\u0301\u0323";                                               // 5
const std::string kHan = "\u1112\u1161\u11AB";   // 한 from conjoining jamo, 9
const std::string kGeul = "\u1100\u1173\u11AF";  // 글, 9

TEST(NamingCut, ShortensAtClusterAndWordBoundaries) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;
  } cases[] = {
      {"", 5, ""},
      {"abc", 0, ""},
      {"  padded  ", 10, "  padded  "},  // fits: returned untouched
      {"aaaa bbbb cccc", 14, "aaaa bbbb cccc"},
      {"aaaa bbbb cccc", 12, "aaaa bbbb"},  // the blank at 9 is at three quarters of 12
      {"aaaa bbbb cccc", 13, "aaaa bbbb ccc"},
      {"abcdef ghi", 6, "abcdef"},     // the rest starts with a blank
      {"word. next", 6, "word"},       // the run ends in a blank; dot and blank go
      {"a bcdefghij", 8, "a bcdefg"},  // the only blank lies too early
      {" abcdefgh", 4, " abc"},        // a blank at the start is no word boundary
      {"name...more", 7, "name"},      // trailing dots of the cut text go
      {"\u65E5\u672C\u8A9E\u30C6\u30AD", 10, "\u65E5\u672C\u8A9E"},  // 3 bytes each
      {"ab" + kFamily + "cd", 26, "ab"},
      {"ab" + kFamily + "cd", 27, "ab" + kFamily},
      {"x" + kFinland + kSweden, 16, "x" + kFinland},
      {"x" + kFinland + kSweden, 8, "x"},
      {"caf" + kAcuteE + "s", 7, "caf"},
      {"caf" + kAcuteE + "s", 8, "caf" + kAcuteE},
      {kHan + kGeul, 17, kHan},
      {kHan + kGeul, 8, ""},
      {kFamily, 24, ""},
      {"\r\nab", 1, ""},              // CR LF is one cluster
      {"ok\xFFmore", 5, "ok\uFFFD"},  // a bad byte reads as U+FFFD (3 bytes)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " / " + std::to_string(c.max));
    EXPECT_EQ(cut(c.text, c.max), c.expected);
  }
}

// For every budget, the cut of a text of mixed clusters ends between two of them and keeps
// the most clusters the budget allows (no blank in it, so no word rule applies).
TEST(NamingCut, EveryBudgetEndsBetweenWholeClusters) {
  const std::vector<std::string> clusters = {
      "a",
      kFamily,
      "\u00E9",
      kFinland,
      kAcuteE,
      "\u4E2D",
      kHan,
      "\U0001F44D\U0001F3FD",
      "z",
      "\u0928\u093F",  // Devanagari ni: consonant with a spacing vowel sign
  };
  std::string text;
  for (const auto& c : clusters)
    text += c;

  for (std::size_t max = 0; max <= text.size(); ++max) {
    SCOPED_TRACE("budget " + std::to_string(max));
    std::string expected;
    for (const auto& c : clusters) {
      if (expected.size() + c.size() > max) break;
      expected += c;
    }
    EXPECT_EQ(cut(text, max), expected);
  }
}

TEST(NamingClampTo, KeepsTheExtensionWhenItCan) {
  struct Case {
    std::string name;
    std::size_t max;
    std::string expected;
  } cases[] = {
      {repeat("x", 296) + ".mp4", 230, repeat("x", 226) + ".mp4"},
      {"name. . .", 100, "name"},
      {"   ", 10, ""},
      {"report.pdf", 10, "report.pdf"},
      {"abcdefgh.abcdefghijklmno", 20, "abcd.abcdefghijklmno"},   // 16-byte extension kept
      {"abcdefgh.abcdefghijklmnop", 20, "abcdefgh.abcdefghijk"},  // 17 bytes: cut as a whole
      {"report.final version", 10, "report.fin"},                 // a blank after the dot
      {"ab.mp4", 3, "ab"},                                        // the extension alone is too long
      {"stem.x", 3, "s.x"},
      {kFamily + ".png", 20, ""},  // one cluster larger than the budget leaves nothing
      {repeat("\U0001F44D", 10) + ".png", 20, repeat("\U0001F44D", 4) + ".png"},
      {repeat("\u65E5", 100) + ".txt", 230, repeat("\u65E5", 75) + ".txt"},
      {"my holiday clip.mkv", 16, "my holiday.mkv"},  // the stem is cut at a word boundary
      {"x.tar.", 100, "x.tar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " / " + std::to_string(c.max));
    EXPECT_EQ(clamp_to(c.name, c.max), c.expected);
  }
}

TEST(NamingStemAndExt, SplitsAtTheLastDotUnlessItLeads) {
  struct Case {
    std::string name;
    StemExt expected;
  } cases[] = {
      {".bashrc", {".bashrc", ""}}, {"a.b.c", {"a.b", ".c"}}, {"name.", {"name", "."}},
      {"plain", {"plain", ""}},     {"", {"", ""}},           {"..x", {".", ".x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stem_and_ext(c.name), c.expected);
  }
}

TEST(NamingStemAndExt, NumberedCopiesKeepTheExtensionLast) {
  struct Case {
    std::string name;
    std::uint64_t n;
    std::string numbered;
  } cases[] = {
      {"report.pdf", 1, "report (1).pdf"}, {"archive.tar.gz", 12, "archive.tar (12).gz"},
      {".bashrc", 2, ".bashrc (2)"},       {"plain", 4294967296, "plain (4294967296)"},
      {"name.", 3, "name (3)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StemExt parts = stem_and_ext(c.name);
    EXPECT_EQ(numbered_name(parts.stem, c.n, parts.ext), c.numbered);
  }
}

}  // namespace
