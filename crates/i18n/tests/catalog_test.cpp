// The shipped English source catalog reads without a problem and is a true template.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "kiln_i18n/catalog.hpp"

namespace {

TEST(SourceCatalog, ReadsCleanAndTranslatesToItself) {
  std::ifstream in(std::string(SKERRY_I18N_CATALOGS) + "/en.tsv", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A missing or unreadable file gives an empty text, and this stops the test before such a text
  // could pass as having no problems.
  ASSERT_FALSE(text.empty());
  const auto parsed = kiln_i18n::catalog::parse(text, 2);
  EXPECT_TRUE(parsed.problems.empty()) << parsed.problems.front();
  for (const auto& [context, rows] : parsed.map) {
    for (const auto& [source, translation] : rows) {
      // Rows in these two contexts are exempt from the rule that a text translates to itself.
      if (context == "@plural" || context == "@id") continue;
      EXPECT_EQ(source, translation) << context << ": " << source;
    }
  }
  // The 12-hour clock looks its "AM" up without a context.
  EXPECT_NE(parsed.find("", "AM"), nullptr);
}

}  // namespace
