/*
 * Tests text look-ups, plural forms, number writing, catalog loading, the language table and
 * isolates. The Program tests mostly go through the process-wide language, so they call set_lang
 * before checking texts that depend on it. Tests of other languages build their own store or
 * format and use tn_in and percent_with, since the program itself has only English here. Problems
 * found in catalogs are collected in string streams and compared as text.
 */
#include "skerrydownloadmanager/i18n/i18n.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "bidi_marks.hpp"
#include "embedded.hpp"
#include "kiln_i18n/format.hpp"
#include "lookups.hpp"
#include "skerrydownloadmanager/i18n/languages.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"

namespace skerrydownloadmanager::i18n {
namespace {

using kiln_i18n::Lang;

// This build ships the English source texts only: every look-up answers in English.
TEST(Program, EnglishIsTheOnlyLanguageAndGivesTheSource) {
  // The expectations below rest on this: with no catalogs, each look-up can only give back its
  // source text.
  EXPECT_TRUE(catalogs().empty());
  set_lang(std::nullopt);
  EXPECT_EQ(code(), "en");
  EXPECT_EQ(t("Open"), "Open");
  EXPECT_EQ(tc("menu", "&Open"), "&Open");
  EXPECT_EQ(tn(1, "{n} file", "{n} files"), "1 file");
  EXPECT_EQ(tn(0, "{n} file", "{n} files"), "0 files");
  EXPECT_EQ(tn(2, "{n} file", "{n} files"), "2 files");
  EXPECT_FALSE(rtl());
  // A code the store doesn't offer is no error; the language becomes the system's choice.
  set_lang("pseudo");
  EXPECT_EQ(lang(), i18n().system_lang());
  set_lang("no-such-code");
  EXPECT_EQ(lang(), i18n().system_lang());
}

// The log stays English: the plural form by the count, its digits neither grouped nor isolated.
TEST(Program, LoggedCountsTakeTheEnglishPluralForms) {
  struct Case {
    std::uint64_t count;
    const char* said;
  };
  for (const Case c : {Case{0, "0 downloads wait"}, Case{1, "1 download waits"},
                       Case{2, "2 downloads wait"}, Case{1234567, "1234567 downloads wait"}}) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(tn_english(c.count, "{n} download waits", "{n} downloads wait"), c.said);
  }
}

TEST(Program, EnglishNumbersArePlain) {
  set_lang("en");
  EXPECT_EQ(integer(1234567), "1234567");
  EXPECT_EQ(decimal(2.5, 2), "2.50");
  EXPECT_EQ(percent(0.5, 1), "50.0%");
  // The infinities and NaN have no decimal digits, so the number of decimals has no effect on
  // them.
  EXPECT_EQ(decimal(1.0 / 0.0, 1), "inf");
  EXPECT_EQ(decimal(-1.0 / 0.0, 1), "-inf");
  EXPECT_EQ(decimal(std::nan(""), 1), "NaN");
}

TEST(Program, DamagedCatalogsLeaveEveryTextInEnglish) {
  const auto good = embedded::catalog_stream();
  std::vector<std::uint8_t> damaged(good.begin(), good.end());
  // Three bytes put in front of a good stream spoil its beginning, so unpacking fails as a whole.
  damaged.insert(damaged.begin(), {0xFF, 0xFF, 0xFF});
  const kiln_i18n::pack::Slice slices[] = {{"de", 0, 10}};
  std::ostringstream err;
  const auto unpacked = unpack_catalogs(damaged, slices, err);
  // Only the two ends of the message are compared, which leaves the wording of the reason inside
  // the brackets open.
  EXPECT_TRUE(err.str().starts_with("translations: unpacking failed (")) << err.str();
  EXPECT_TRUE(err.str().ends_with(")\n"));
  EXPECT_TRUE(unpacked->catalogs.empty());

  std::ostringstream store_err;
  const auto store = build_store(unpacked->catalogs, store_err);
  // The unpacking failure has already been reported, so building a store from the empty result
  // adds no second message.
  EXPECT_EQ(store_err.str(), "");
  EXPECT_EQ(store->size(), 2u);
  EXPECT_EQ(store->t(store->system_lang(), "Open"), "Open");
}

TEST(Program, StoreProblemsGoToStandardErrorLines) {
  // The first row is good and the second ends in \q, which is not a valid escape. The same text
  // serves all three codes below, so the differences in outcome come from the codes.
  const std::string de = "\tOpen\t\u00D6ffnen\n\tClose\tSchlie\u00DFen\\q\n";
  std::ostringstream err;
  const auto store = build_store({{"de", de}, {"en", de}, {"xx", de}}, err);
  EXPECT_EQ(err.str(),
            "translations: en: reserved or embedded twice; skipped\n"
            "translations: xx: no plural rules; plurals show in English\n");
  const Lang l = store->from_code("de").value();
  EXPECT_EQ(store->t(l, "Open"), "\u00D6ffnen");
  // The damaged row is skipped and its text shows in English.
  EXPECT_EQ(store->t(l, "Close"), "Close");
}

// A store with small plural catalogs for three codes. "quz" is given the Polish rows on purpose:
// if their forms were used without plural rules, the Polish words would show up in the result.
struct Plurals : ::testing::Test {
  const std::string pl = "@plural\t{n} file|{n} files\t{n} plik|{n} pliki|{n} plik\u00F3w\n";
  const std::string ar =
      "@plural\t{n} file|{n} files\t"
      "\u0635 {n}|\u0648 {n}|\u0646 {n}|\u0642 {n}|\u0643 {n}|\u0639 {n}\n";
  kiln_i18n::I18n store{{{"pl", pl}, {"ar", ar}, {"quz", pl}}, {}};

  Plurals() {
    // Fixes the grouping to en-US, so that the expected "1,234,567" doesn't depend on the machine
    // running the test.
    store.set_format(std::make_shared<const kiln_i18n::format::Format>(
        kiln_i18n::region::Region::from_tag("en-US")));
  }
  // The value() call throws if the store doesn't know the code, which fails the test instead of
  // testing another language.
  std::string tn(std::string_view code, std::uint64_t n) {
    return tn_in(store, store.from_code(code).value(), n, "{n} file", "{n} files");
  }
};

TEST_F(Plurals, FormsAndTheIsolatedCount) {
  EXPECT_EQ(tn("pl", 1), "1 plik");
  EXPECT_EQ(tn("pl", 2), "2 pliki");
  EXPECT_EQ(tn("pl", 5), "5 plik\u00F3w");
  // Polish takes its second form for 22 as for 2, but its third for 5 and for 1234567.
  EXPECT_EQ(tn("pl", 22), "22 pliki");
  // The count is grouped by the region even where `integer` would not group.
  EXPECT_EQ(tn("pl", 1234567), "1,234,567 plik\u00F3w");
  // In Arabic text the count keeps its left-to-right isolate.
  const std::string forms[] = {"\u0635", "\u0648", "\u0646", "\u0642", "\u0643", "\u0639"};
  // One count for each of the six Arabic plural categories, in the order zero, one, two, few,
  // many, other, matching the order of the forms.
  const std::uint64_t counts[] = {0, 1, 2, 3, 11, 100};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(counts[i]);
    EXPECT_EQ(tn("ar", counts[i]), forms[i] + " " + LRI + std::to_string(counts[i]) + PDI);
  }
}

TEST_F(Plurals, LanguageWithoutRulesUsesTheEnglishForms) {
  // Plural rules come from the ICU in use, so the fallback can only be tested where ICU has none
  // for this code.
  if (kiln_i18n::Plural::for_code("quz")) GTEST_SKIP() << "this ICU has rules for quz";
  EXPECT_EQ(tn("quz", 1), "1 file");
  EXPECT_EQ(tn("quz", 5), "5 files");
}

TEST(Percent, RegionalPatterns) {
  // These cover a percent sign in front, a minus that must precede it, a no-break space before the
  // sign and a decimal point instead of a comma. The infinities take the path without fixed-point
  // digits and still get the region's percent sign.
  struct Case {
    const char* tag;
    double fraction;
    std::string want;
  } const cases[] = {
      {"tr-TR", 0.5, "%50,0"},
      {"tr-TR", -0.25, "-%25,0"},
      {"fr-FR", 0.5, "50,0\u00A0%"},
      {"de-CH", 0.125, "12.5%"},
      {"ar-EG", 1.0 / 0.0, "\u221E\u066A\u061C"},
      {"ar-EG", -1.0 / 0.0, "-\u221E\u066A\u061C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const kiln_i18n::format::Format f(kiln_i18n::region::Region::from_tag(c.tag));
    EXPECT_EQ(percent_with(f, c.fraction, 1), c.want);
  }
}

TEST(Languages, TableAndCodes) {
  const auto table = languages_table();
  // Stops the test on a wrong size, before front and back are read from a table that might be
  // empty.
  ASSERT_EQ(table.size(), 86u);
  EXPECT_EQ(table.front().code, "en");
  EXPECT_EQ(table.back().code, "zh-hant");
  // info ignores the case of the code, whereas cjk_code below matches lower case only.
  EXPECT_EQ(info("ZH-HANS")->english, "Chinese (Simplified)");
  EXPECT_EQ(info("Pt-Br")->native, "Portugu\u00EAs (Brasil)");
  EXPECT_EQ(info("ca")->flag, "es-ct");
  EXPECT_EQ(info("tt")->flag, info("ru")->flag);
  EXPECT_EQ(info("pseudo"), std::nullopt);
  EXPECT_TRUE(cjk_code("zh-hant"));
  EXPECT_TRUE(cjk_code("ja"));
  EXPECT_FALSE(cjk_code("ZH-HANS"));
  EXPECT_FALSE(cjk_code("zh"));
}

TEST(Isolates, ValuesAndPaths) {
  // isolate opens with FSI, which takes its direction from the text inside, while ltr opens with
  // LRI, which forces left to right so that a path keeps its order.
  EXPECT_EQ(isolate("name"), "\u2068name" + PDI);
  EXPECT_EQ(ltr("C:\\x"), LRI + "C:\\x" + PDI);
}

}  // namespace
}  // namespace skerrydownloadmanager::i18n
