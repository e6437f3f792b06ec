/*
 * Drives fill() with a table of templates, name/value pairs and exact expected strings, so each
 * bidi control has to be in its place. The rows fall into two groups: how names are found and
 * replaced, and when a value is wrapped in FSI and PDI. Wrapping depends on the template as well
 * as the value: a right-to-left template wraps even a plain "x", while a left-to-right one leaves
 * "/tmp/a b" bare.
 */
#include "kiln_i18n/fill.hpp"

#include <gtest/gtest.h>

#include "bidi_marks.hpp"
#include "kiln_i18n/bidi.hpp"

namespace kiln_i18n {
namespace {

const std::string HEBREW = "\u05E9\u05DC\u05D5\u05DD";  // shalom
const std::string ARABIC = "\u0645\u0644\u0641";        // milaf

struct Case {
  const char* name;
  std::string text;
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string want;
};

// A name runs from the first open brace to the next closing one, so "{{n}" asks for the name "{n"
// and gives "v", not "w".
TEST(Fill, Placeholders) {
  const Case cases[] = {
      {"missing value stays as written",
       "{file} could not be opened: {error}",
       {{"file", "a.zip"}},
       "a.zip could not be opened: {error}"},
      {"repeated name filled each time", "{n} of {n}", {{"n", "3"}}, "3 of 3"},
      {"first pair of a name wins", "{n}", {{"n", "1"}, {"n", "2"}}, "1"},
      {"open brace without close is literal", "50% {done", {{"done", "x"}}, "50% {done"},
      {"brace inside a name", "{{n}", {{"{n", "v"}, {"n", "w"}}, "v"},
      {"empty name", "a{}b", {{"", "-"}}, "a-b"},
      {"no placeholders", "plain text", {{"n", "1"}}, "plain text"},
      {"escaped newline and tab kept", "line\n\t{n}", {{"n", "7"}}, "line\n\t7"},
      {"left-to-right value needs no controls",
       "Saved to {path}",
       {{"path", "/tmp/a b"}},
       "Saved to /tmp/a b"},
      {"one isolate around a value is dropped",
       "Saved to {path}",
       {{"path", LRI + "/x" + PDI}},
       "Saved to /x"},
      {"right-to-left value is isolated",
       "Saved {name}",
       {{"name", HEBREW}},
       "Saved " + FSI + HEBREW + PDI},
      {"right-to-left text isolates every value",
       ARABIC + " {a} {b}",
       {{"a", "x"}, {"b", "y"}},
       ARABIC + " " + FSI + "x" + PDI + " " + FSI + "y" + PDI},
      {"empty value adds nothing when isolating", ARABIC + "{a}", {{"a", ""}}, ARABIC},
      {"LRI value keeps its LRI",
       ARABIC + " {p}",
       {{"p", LRI + "C:\\x" + PDI}},
       ARABIC + " " + LRI + "C:\\x" + PDI},
      {"stray embedding forces isolation and is balanced",
       "File {f}",
       {{"f", RLE + "abc"}},
       "File " + FSI + RLE + "abc\u202C" + PDI},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Pair is built from the strings in the const table, which outlive the call to fill().
    std::vector<Pair> pairs;
    for (const auto& [k, v] : c.pairs)
      pairs.emplace_back(k, v);
    EXPECT_EQ(fill(c.text, pairs), c.want);
  }
}

}  // namespace
}  // namespace kiln_i18n
