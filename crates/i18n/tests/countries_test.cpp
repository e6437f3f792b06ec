/*
 * Tests the look-up of country names by two-letter code. The first test fixes which codes are
 * accepted with the language set to English. The second tries each pair of capital letters and
 * compares the names found with the source column of the English catalog file.
 */
#include "skerrydownloadmanager/countries/countries.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::countries {
namespace {

TEST(Countries, ExactUpperCaseCodesOnly) {
  i18n::set_lang("en");
  struct Case {
    const char* code;
    std::optional<std::string_view> want;
  } const cases[] = {
      {"DE", "Germany"},      {"XK", "Kosovo"},     {"AD", "Andorra"},     {"ZW", "Zimbabwe"},
      {"TR", "T\u00FCrkiye"}, {"de", std::nullopt}, {"DEU", std::nullopt}, {"", std::nullopt},
      {"D", std::nullopt},    {"UK", std::nullopt}, {"EU", std::nullopt},  {"A", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(name(c.code), c.want);
  }
  // The explicit length keeps the zero byte in the view, so this is a two-character code whose
  // second character is not a letter.
  EXPECT_EQ(name(std::string_view("D\0", 2)), std::nullopt);
}

// Every name the table holds is a source text of the English catalog, so it can be
// translated.
TEST(Countries, EveryNameIsInTheSourceCatalog) {
  std::ifstream in(std::string(SKERRY_I18N_CATALOGS) + "/en.tsv");
  std::set<std::string> sources;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto a = line.find('\t');
    const auto b = line.find('\t', a + 1);
    // The source text lies between the first and second tabs: a row "\tGermany\tGermany" gives
    // "Germany".
    sources.insert(line.substr(a + 1, b - a - 1));
  }
  int count = 0;
  for (char x = 'A'; x <= 'Z'; ++x) {
    for (char y = 'A'; y <= 'Z'; ++y) {
      const std::string code{x, y};
      if (const auto english = english_name(code)) {
        ++count;
        EXPECT_TRUE(sources.contains(std::string(*english))) << code;
      }
    }
  }
  // Also guards the loop above, which would pass without checking anything if no name were found.
  // Adding or removing a country means changing this number.
  EXPECT_EQ(count, 250);
}

}  // namespace
}  // namespace skerrydownloadmanager::countries
