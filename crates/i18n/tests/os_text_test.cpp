/*
 * Tests the conversion of isolates into embeddings and marks. Each case gives a text and a base
 * direction and compares the whole result, control by control, using the names from
 * bidi_marks.hpp.
 */
#include "os_text.hpp"

#include <gtest/gtest.h>

#include "bidi_marks.hpp"

namespace skerrydownloadmanager::i18n {
namespace {

const std::string HEBREW = "\u05E7\u05D5\u05D1\u05E5";
const std::string ARABIC = "\u0645\u0644\u0641";

TEST(OsText, IsolatesBecomeEmbeddingsAndMarks) {
  struct Case {
    const char* name;
    std::string text;
    bool rtl;
    std::string want;
  } const cases[] = {
      {"no isolates, even in Arabic", ARABIC + " x", true, ARABIC + " x"},
      {"left-to-right only: controls removed", "Saved " + FSI + "a.txt" + PDI, false,
       "Saved a.txt"},
      {"hebrew name in English", "Saved " + FSI + HEBREW + PDI, false,
       LRM + "Saved " + LRM + RLE + HEBREW + PDF + LRM},
      {"every line starts with the base mark", ARABIC + "\n" + FSI + "a" + PDI, true,
       RLM + ARABIC + "\n" + RLM + RLM + LRE + "a" + PDF + RLM},
      {"unclosed isolate closed at the end", ARABIC + LRI + "x", true,
       RLM + ARABIC + RLM + LRE + "x" + PDF + RLM},
      {"stray PDI dropped", ARABIC + PDI + "x", true, RLM + ARABIC + "x"},
      {"FSI without strong letters takes the outer direction", ARABIC + FSI + "12" + PDI, true,
       RLM + ARABIC + RLM + RLE + "12" + PDF + RLM},
      {"FSI passes over nested isolates", ARABIC + FSI + LRI + "a" + PDI + HEBREW + PDI, false,
       LRM + ARABIC + LRM + RLE + RLM + LRE + "a" + PDF + RLM + HEBREW + PDF + LRM},
      {"a name from outside: its controls and override as escapes, the lines kept",
       "Saved " + FSI + "\x1b]0;pwned\x07\u202ex\x9b" + PDI + "\nnext", false,
       "Saved \\x1b]0;pwned\\x07\\u{202e}x\\x9b\nnext"},
      {"without isolates too", "\x1b[31mRED\xc2\x9b", true, "\\x1b[31mRED\\u{9b}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(os_text_for(c.text, c.rtl), c.want);
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::i18n
