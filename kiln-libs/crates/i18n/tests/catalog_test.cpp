/*
 * Checks the reading of catalog text: first one tab-separated row of context, source text and
 * translation, then whole texts of many rows. The row tests fix the exact wording of the problems,
 * smaller tests cover placeholders and escaping, and the Parse tests show that a bad line is
 * reported while the good lines around it are kept.
 */
#include "kiln_i18n/catalog.hpp"

#include <gtest/gtest.h>

namespace kiln_i18n::catalog {
namespace {

struct RowCase {
  const char* name;
  std::string row;
  // Plural forms expected of a translation under @plural; ordinary rows here pass 2 and still have
  // a single text.
  std::size_t forms;
  std::string problem;  // empty: the row is accepted
  // Holds the text after unescaping, with plural forms still joined by |. It is not compared when
  // a problem is expected.
  Entry entry;
};

// Unescaped tabs set the columns, and an empty context still takes one: one tab makes 2 columns,
// three make 4. Placeholders may change order but must occur as often as in the source, so {a} und
// {a} fails for {a} and {b}. Under @id that check is skipped, under @msg it is not. In the quoted
// case the context is @a\" once unescaped, and the message escapes both the backslash and the
// quote.
TEST(ParseRow, ChecksInOrder) {
  const RowCase cases[] = {
      {"plain", "\tFile\tDatei", 2, "", {"", "File", "Datei"}},
      {"context", "menu\t&File\t&Datei", 2, "", {"menu", "&File", "&Datei"}},
      {"one tab", "\tFile", 2, "2 columns; expected 3", {}},
      {"three tabs", "\ta\tb\tc", 2, "4 columns; expected 3", {}},
      {"escaped tab", "\ta\\tb\tx\\ty", 2, "", {"", "a\tb", "x\ty"}},
      {"escaped newline and backslash", "\ta\\nb\\\\\tc\\nd\\\\", 2, "", {"", "a\nb\\", "c\nd\\"}},
      {"trailing backslash", "\tab\tcd\\", 2, "trailing backslash", {}},
      {"unknown escape", "\tab\tc\\rd", 2, "unknown escape \\r", {}},
      {"invisible control", "\ta\x01\tb", 2, "invisible character in the row", {}},
      {"invisible C1", "\ta\u0085\tb", 2, "invisible character in the row", {}},
      {"zero width no-break space", "\ta\uFEFF\tb", 2, "invisible character in the row", {}},
      {"empty translation", "\tab\t", 2, "empty source text or translation", {}},
      {"placeholders reordered",
       "\t{a} and {b}\t{b} und {a}",
       2,
       "",
       {"", "{a} and {b}", "{b} und {a}"}},
      {"placeholder repeated and dropped",
       "\t{a} and {b}\t{a} und {a}",
       2,
       "placeholders differ from the source text",
       {}},
      {"ellipsis dropped",
       "\tOpen\u2026\t\u00D6ffnen",
       2,
       "trailing \u2026 differs from the source text",
       {}},
      {"three full stops are no ellipsis",
       "\tOpen...\t\u00D6ffnen",
       2,
       "",
       {"", "Open...", "\u00D6ffnen"}},
      {"plural two forms of three",
       "@plural\t{n} file|{n} files\t{n} a|{n} b",
       3,
       "expected 3 nonempty plural forms",
       {}},
      {"plural empty middle form",
       "@plural\t{n} file|{n} files\t{n} a||{n} c",
       3,
       "expected 3 nonempty plural forms",
       {}},
      {"plural source not one|other",
       "@plural\t{n} file\t{n} a",
       1,
       "plural source text must be one|other",
       {}},
      {"plural source placeholders differ",
       "@plural\tone file|{n} files\t{n} a",
       1,
       "plural source forms must be nonempty with the same placeholders",
       {}},
      {"plural form placeholders differ",
       "@plural\t{n} file|{n} files\t{n} a|{m} b",
       2,
       "plural form placeholders differ from the source text",
       {}},
      {"plural accepted",
       "@plural\t{n} file|{n} files\t{n} plik|{n} pliki|{n} plik\u00F3w",
       3,
       "",
       {"@plural", "{n} file|{n} files", "{n} plik|{n} pliki|{n} plik\u00F3w"}},
      {"id skips placeholder checks",
       "@id\tlanguage.name\t{x}",
       2,
       "",
       {"@id", "language.name", "{x}"}},
      {"msg gets ordinary checks",
       "@msg\t{a}\tb",
       2,
       "placeholders differ from the source text",
       {}},
      {"reserved context in capitals",
       "@ID\tlanguage.name\tDeutsch",
       2,
       "unknown reserved context \"@ID\"",
       {}},
      {"reserved context quoted",
       "@a\\\\\"\tx\ty",
       2,
       "unknown reserved context \"@a\\\\\\\"\"",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = parse_row(c.row, c.forms);
    if (c.problem.empty()) {
      // ASSERT ends the test here, before got is dereferenced without a value.
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(*got, c.entry);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), c.problem);
    }
  }
}

TEST(Placeholders, SortedWithRepeatsAndOpenBraces) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(placeholders("{b} {a} {b}"), (V{"a", "b", "b"}));
  // A name runs from the first open brace to the next closing one, so the second brace belongs to
  // it.
  EXPECT_EQ(placeholders("{{n}"), (V{"{n"}));
  // Without a closing brace there is no placeholder, while {} below is one with an empty name.
  EXPECT_EQ(placeholders("a {open"), V{});
  EXPECT_EQ(placeholders("{}"), (V{""}));
}

TEST(Escape, UndoesWhatUnescapeDoes) {
  // The last text is a backslash followed by n; escape must double the backslash, or unescape
  // would turn the pair into a newline.
  for (const std::string text : {"a\tb", "line\nnext", "back\\slash", "\\n literal"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(unescape(escape(text)).value(), text);
  }
}

TEST(Parse, ByteOrderMarkAndCrlfReadLikePlainText) {
  const std::string plain = "# comment\n\n\tFile\tDatei\nmenu\t&Open\t\u00D6&ffnen\n";
  // The last line ends in a carriage return with no newline after it, and that one must be dropped
  // too.
  const std::string windows =
      "\xEF\xBB\xBF# comment\r\n\r\n\tFile\tDatei\r\nmenu\t&Open\t\u00D6&ffnen\r";
  const Parsed a = parse(plain, 2);
  const Parsed b = parse(windows, 2);
  EXPECT_TRUE(a.problems.empty());
  EXPECT_TRUE(b.problems.empty());
  EXPECT_EQ(a.map, b.map);
  ASSERT_NE(b.find("menu", "&Open"), nullptr);
  EXPECT_EQ(*b.find("menu", "&Open"), "\u00D6&ffnen");
}

TEST(Parse, ProblemsNameTheirLinesAndTheRestIsKept) {
  const std::string text =
      "# header\n"
      "\tFile\tDatei\n"
      "\ta\tb\tc\n"
      "\n"
      "\tFile\tAkte\n"
      "\uFEFF\tx\ty\n"
      "\tEdit\tBearbeiten\n";
  const Parsed p = parse(text, 2);
  const std::vector<std::string> problems = {
      "line 3: 4 columns; expected 3",
      "line 5: defined twice (same context and source text); the first is kept",
      "line 6: invisible character in the row",
  };
  EXPECT_EQ(p.problems, problems);
  // Datei, not Akte, since a repeated row does not replace the earlier one.
  EXPECT_EQ(*p.find("", "File"), "Datei");
  EXPECT_EQ(*p.find("", "Edit"), "Bearbeiten");
  // A rejected row leaves no entry behind.
  EXPECT_EQ(p.find("", "x"), nullptr);
}

// Context and source text form the key together, so Open can have a translation in each context.
TEST(Parse, SameSourceInAnotherContextIsNoRepeat) {
  const Parsed p = parse("\tOpen\t\u00D6ffnen\nmenu\tOpen\t\u00D6&ffnen\n", 2);
  EXPECT_TRUE(p.problems.empty());
  EXPECT_EQ(*p.find("", "Open"), "\u00D6ffnen");
  EXPECT_EQ(*p.find("menu", "Open"), "\u00D6&ffnen");
}

}  // namespace
}  // namespace kiln_i18n::catalog
