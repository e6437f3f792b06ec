/*
 * Checks that controls, broken bytes and bidirectional controls come out as escapes while
 * printable text stays byte for byte. Some literals are split in two because a \x escape takes
 * every hex digit that follows: without the split, \x9b before "31m" would swallow the 31.
 */
#include "kiln_text/visible.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using kiln_text::Breaks;

// The input with its expected output in both modes: breaks escaped, then breaks kept.
struct Case {
  std::string in;
  std::string one_line;
  std::string lines;
};

TEST(Visible, ControlsAndBrokenBytesBecomeEscapes) {
  const Case cases[] = {
      {"plain name.bin", "plain name.bin", "plain name.bin"},
      {"\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80",
       "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80",
       "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80"},
      {"\x1b]0;pwned\x07\x1b[31mEVIL", "\\x1b]0;pwned\\x07\\x1b[31mEVIL",
       "\\x1b]0;pwned\\x07\\x1b[31mEVIL"},
      {std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
      {"del\x7f", "del\\x7f", "del\\x7f"},
      {"csi\xc2\x9b"
       "31m",
       "csi\\u{9b}31m", "csi\\u{9b}31m"},
      {"lone\x9bRAW", "lone\\x9bRAW", "lone\\x9bRAW"},
      {"cut\xe6\x97", "cut\\xe6\\x97", "cut\\xe6\\x97"},
      {"over\xc0\xaflong", "over\\xc0\\xaflong", "over\\xc0\\xaflong"},
      {"one\ntwo\r\nthree\tfour", "one\\ntwo\\r\\nthree\\tfour", "one\ntwo\nthree\\tfour"},
      {"bad\xe2\x80\xaegpj.exe", "bad\\u{202e}gpj.exe", "bad\\u{202e}gpj.exe"},
      {"iso\xe2\x81\xa6x\xe2\x81\xa9", "iso\\u{2066}x\\u{2069}", "iso\\u{2066}x\\u{2069}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kiln_text::visible(c.in), c.one_line) << c.in;
    EXPECT_EQ(kiln_text::visible(c.in, Breaks::Kept), c.lines) << c.in;
  }
}

TEST(Visible, IsolatesMayStayButOverridesNever) {
  // U+2068 and U+2069 around the name stay, while the override U+202E between them is escaped.
  EXPECT_EQ(kiln_text::visible_keeping_isolates("\xe2\x81\xa8name\xe2\x80\xae"
                                                "exe\xe2\x81\xa9"),
            "\xe2\x81\xa8name\\u{202e}exe\xe2\x81\xa9");
  EXPECT_EQ(kiln_text::visible_keeping_isolates("\x1b[2J"), "\\x1b[2J");
}

// A sample passes if it is unchanged or was flagged, so a needless true is allowed here. The last
// check keeps the test useful: a function that returned true for everything would fail it.
TEST(Visible, TheCheapTestNeverMissesAnEscape) {
  const std::string samples[] = {"plain", "\x1b", "\x7f", "\xc2\x9b", "\x9b", "\xe2\x80\xae", "\n"};
  for (const std::string& s : samples)
    EXPECT_TRUE(kiln_text::visible(s) == s || kiln_text::may_need_escape(s)) << s;
  EXPECT_FALSE(kiln_text::may_need_escape("file (1).bin"));
}

// Text from a torrent reaches a terminal, a log or a window with no control left in it, and
// every printable character of it stays.
TEST(Visible, TorrentTextKeepsEveryPrintableCharacter) {
  // This Case hides the one above, as only the one-line form is checked here.
  struct Case {
    std::string text;
    std::string shown;
  } const cases[] = {
      {"plain name.txt", "plain name.txt"},
      {std::string("bell\a nul", 9) + '\0' + "x", "bell\\x07 nul\\x00x"},
      {"\x1b]0;title\x07\x7f", "\\x1b]0;title\\x07\\x7f"},
      {"csi \xc2\x9b"
       "31m, nel \xc2\x85",
       "csi \\u{9b}31m, nel \\u{85}"},
      {"lone \x9b"
       "31m",
       "lone \\x9b31m"},
      {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x99\x82 \xc2\xa0",
       "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x99\x82 \xc2\xa0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(kiln_text::visible(c.text), c.shown);
  }
}

}  // namespace
