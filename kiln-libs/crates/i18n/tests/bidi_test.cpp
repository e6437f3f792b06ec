/*
 * Checks how texts are wrapped in directional isolates, how a single enclosing isolate is
 * recognised and removed, and which language tags count as right to left. Cases stand in tables,
 * and SCOPED_TRACE tells which one failed.
 */
#include "kiln_i18n/bidi.hpp"

#include <gtest/gtest.h>

#include "bidi_marks.hpp"
#include "kiln_i18n/scripts.hpp"

namespace kiln_i18n {
namespace {

// What is enclosed must come out balanced. For RLE x RLI y the missing closers come innermost
// first, PDI then PDF, before the outer PDI. A PDI that ends an isolate with an embedding still
// open gets a PDF in front of it.
TEST(Wrap, BalancesWhatIsInside) {
  struct Case {
    const char* name;
    char32_t opener;
    std::string text;
    std::string want;
  } const cases[] = {
      {"empty", kFsi, "", FSI + PDI},
      {"lone closers dropped", kLri, "a" + PDF + "b" + PDI + "c", LRI + "abc" + PDI},
      {"unclosed openers closed from the top", kFsi, RLE + "x" + RLI + "y",
       FSI + RLE + "x" + RLI + "y" + PDI + PDF + PDI},
      {"inner PDI closes the embedding first", kFsi, LRI + RLE + "x" + PDI,
       FSI + LRI + RLE + "x" + PDF + PDI + PDI},
      {"balanced inside unchanged", kRli, "a" + LRE + "b" + PDF, RLI + "a" + LRE + "b" + PDF + PDI},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wrap(c.opener, c.text), c.want);
  }
}

// An opener first and a PDI last are not enough: in LRI a PDI LRI b PDI the first isolate ends
// early, so the text is two isolates.
TEST(OneIsolate, WholeTextOnly) {
  struct Case {
    std::string text;
    bool want;
  } const cases[] = {
      {LRI + "a" + PDI + "b", false},
      {LRI + "a" + PDI + LRI + "b" + PDI, false},
      {LRI + "a" + RLI + "b" + PDI + PDI, true},
      {LRI + "a", false},
      {"a" + LRI + "b" + PDI, false},
      {FSI + PDI, true},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_one_isolate(c.text), c.want);
  }
  EXPECT_EQ(unwrap_isolate(FSI + "name" + PDI), "name");
  // Text that is not one whole isolate comes back unchanged.
  EXPECT_EQ(unwrap_isolate("name" + PDI), "name" + PDI);
}

// The tags exercise the order script, region, default: az is false but az-IR true, and uz-Xxxx-AF
// is true because the unknown script gives way to the region.
TEST(Direction, FromLanguageTags) {
  struct Case {
    const char* code;
    bool rtl;
  } const cases[] = {
      {"ar", true},           {"fa", true},         {"he", true},       {"ug", true},
      {"ur", true},           {"az-IR", true},      {"pa-PK", true},    {"tg-PK", true},
      {"uz-Arab", true},      {"-ar", true},        {"en", false},      {"az", false},
      {"sr_RS@latin", false}, {"", false},          {"zh-hant", false}, {"ca-es-valencia", false},
      {"sr-latn", false},     {"ku-Arab-IQ", true}, {"ar-Latn", false}, {" AR_eg.UTF-8", true},
      {"uz-Xxxx-AF", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(scripts::rtl_tag(c.code), c.rtl);
  }
}

}  // namespace
}  // namespace kiln_i18n
