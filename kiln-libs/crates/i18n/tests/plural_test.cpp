/*
 * Compares the Plural rules with ICU's and checks which categories a language needs for whole
 * numbers. for_code() gives no value when a code has no rules; otherwise categories() lists the
 * forms a catalog row must supply and category() picks one for a count.
 */
#include "kiln_i18n/plural.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <unicode/locid.h>
#include <unicode/plurrule.h>

namespace kiln_i18n {
namespace {

using C = Category;

// ICU selects on a double, which holds each count used here exactly.
std::string icu_keyword(const char* locale, std::uint64_t n) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale(locale), status));
  std::string out;
  rules->select(static_cast<double>(n)).toUTF8String(out);
  return out;
}

// Only categories a whole number can reach are listed. Russian and Polish use other for fractions
// alone, so it is left out and their rows have three forms.
TEST(Plural, CategoriesOfWholeNumbers) {
  struct Case {
    const char* code;
    std::vector<Category> want;
  } const cases[] = {
      {"en", {C::One, C::Other}},
      {"fr", {C::One, C::Other}},  // many only from one million on
      {"ru", {C::One, C::Few, C::Many}},
      {"ar", {C::Zero, C::One, C::Two, C::Few, C::Many, C::Other}},
      {"ja", {C::Other}},
      {"pl", {C::One, C::Few, C::Many}},
      {"sr-latn", {C::One, C::Few, C::Other}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const auto p = Plural::for_code(c.code);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->categories(), c.want);
  }
}

TEST(Plural, CategoryAgreesWithIcu) {
  const char* languages[] = {"en", "fr", "ru", "ar", "ja", "pl", "cy"};
  for (const char* lang : languages) {
    SCOPED_TRACE(lang);
    const auto p = Plural::for_code(lang);
    ASSERT_TRUE(p.has_value());
    for (std::uint64_t n : {0, 1, 2, 3, 5, 11, 21, 22, 100, 101, 111, 1000, 1000000}) {
      SCOPED_TRACE(n);
      EXPECT_EQ(to_string(p->category(n)), icu_keyword(lang, n));
    }
  }
}

TEST(Plural, PortugalAndBrazilDiffer) {
  // European Portuguese takes one only for 1; Brazilian also for 0.
  EXPECT_EQ(Plural::for_code("pt")->category(0), C::Other);
  // CLDR's bare "pt" has the Brazilian rule, so icu_keyword("pt", 0) would give one where this
  // code gives other.
  EXPECT_EQ(Plural::for_code("pt-br")->category(0), C::One);
}

// "xx" is a well-formed tag without rules and "not a tag" is no tag at all; callers see the same
// empty result for both.
TEST(Plural, NoRulesForUnknownLanguagesOrNonTags) {
  EXPECT_FALSE(Plural::for_code("xx").has_value());
  EXPECT_FALSE(Plural::for_code("not a tag").has_value());
}

}  // namespace
}  // namespace kiln_i18n
