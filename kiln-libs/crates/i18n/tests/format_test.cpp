/*
 * Checks that Format writes numbers as ICU does for a region's locale, and that separators set in
 * the Region override it. Where the two should agree, icu_text() supplies the expected text; where
 * an override or a fixed rule applies, the text is spelled out. The last test covers to_decimal(),
 * which rounds a double to plain decimal text without any locale.
 */
#include "kiln_i18n/format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

namespace kiln_i18n::format {
namespace {

using region::Group;
using region::Region;

// ICU's own writing of the same value, with no overrides.
std::string icu_text(const std::string& tag, double x, int decimals) {
  UErrorCode status = U_ZERO_ERROR;
  const auto locale = icu::Locale::forLanguageTag(tag.c_str(), status);
  const auto f = icu::number::NumberFormatter::withLocale(locale).precision(
      icu::number::Precision::fixedFraction(decimals));
  std::string out;
  f.formatDouble(x, status).toString(status).toUTF8String(out);
  return out;
}

// An empty decimal and a default Group leave the locale's own separators in force, so a row states
// only what it overrides.
Region with(std::string tag, std::optional<std::string> decimal = {}, Group group = {}) {
  return Region{std::move(tag), std::move(decimal), std::move(group)};
}

TEST(Format, AgreesWithIcuInSeveralLocales) {
  const char* tags[] = {"en-US", "de-DE", "fr-FR", "de-CH", "ru-RU", "hi-IN",
                        "ar-EG", "fa-IR", "ja-JP", "es-ES", "pt-BR", "ar-EG-u-nu-latn"};
  const double values[] = {0, 7, 1234, 1234567.891, -9876543.21, 0.5, 1e15};
  for (const char* tag : tags) {
    SCOPED_TRACE(tag);
    const Format f(Region::from_tag(tag));
    for (const double x : values) {
      SCOPED_TRACE(x);
      for (int d : {0, 2, 5}) {
        EXPECT_EQ(f.number(x, static_cast<std::uint16_t>(d)), icu_text(tag, x, d));
      }
      // integer() takes an unsigned 64-bit value, so negative and fractional inputs are left out;
      // casting a negative double to unsigned would be undefined. The largest value, 1e15, fits.
      if (x >= 0 && x == std::floor(x)) {
        EXPECT_EQ(f.integer(static_cast<std::uint64_t>(x)), icu_text(tag, x, 0));
      }
    }
  }
}

// An override that collides with the locale's other separator must not give a text with one mark
// in both roles. German groups with ".", so a decimal of "." moves grouping to "," and gives
// 1,234,567.5. When "." is given for both, the decimal keeps it and grouping is dropped. Arabic
// digits ignore the overrides altogether, hence ICU's text as the expected value.
TEST(Format, RegionSeparators) {
  struct Case {
    const char* name;
    Region region;
    std::string want;  // 1234567.5 with one decimal
  } const cases[] = {
      {"swiss apostrophe", with("de-CH", {}, {Group::Kind::Given, "'"}), "1'234'567.5"},
      {"no grouping", with("de-CH", {}, {Group::Kind::None, ""}), "1234567.5"},
      {"decimal equal to locale group swaps", with("de-DE", "."), "1,234,567.5"},
      {"same group given turns grouping off", with("de-DE", ".", {Group::Kind::Given, "."}),
       "1234567.5"},
      {"english with a comma decimal", with("en-US", ","), "1.234.567,5"},
      {"native digits keep their own", with("ar-EG", ",", {Group::Kind::Given, "."}),
       icu_text("ar-EG", 1234567.5, 1)},
      {"C region", Region::from_tag("C"), "1234567.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Format(c.region).number(1234567.5, 1), c.want);
  }
  EXPECT_EQ(Format(with("de-CH", {}, {Group::Kind::Given, "'"})).integer(1234567), "1'234'567");
}

// parts_with() takes decimal text rather than a double, so the trailing zero of "-1234.50"
// survives into the body. The body holds no sign: it is the grouped integer "1.234", the decimal
// mark and the fraction digits.
TEST(Format, SignIsSplitFromTheBody) {
  const Format f(Region::from_tag("de-DE"));
  const Written w = f.parts_with("-1234.50");
  EXPECT_EQ(w.sign, "-");
  EXPECT_EQ(w.body, "1.234,50");
  EXPECT_EQ(w.group, ".");
  EXPECT_EQ(w.decimal, ",");
  EXPECT_EQ(w.integer, "1.234");
}

// The affixes are compared with their invisible characters: the no-break space U+00A0 in French
// and German, and the direction marks U+061C and U+200E in Arabic. The Arabic sign changes with
// the digits, so the -u-nu-latn row has an ordinary percent sign.
TEST(Format, PercentPatterns) {
  struct Case {
    const char* tag;
    std::string prefix;
    std::string suffix;
  } const cases[] = {
      {"tr-TR", "%", ""},
      {"fr-FR", "", "\u00A0%"},
      {"fr-CH", "", "%"},
      {"es-MX", "", "%"},
      {"en-US", "", "%"},
      {"ar-EG", "", "\u066A\u061C"},
      {"ar-EG-u-nu-latn", "", "\u200E%\u200E"},
      {"de-AT", "", "\u00A0%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const Format f(Region::from_tag(c.tag));
    EXPECT_EQ(f.percent_prefix(), c.prefix);
    EXPECT_EQ(f.percent_suffix(), c.suffix);
  }
}

// An Arabic region is used so that a localized sign or word would show: the results keep the ASCII
// minus and "NaN" even there.
TEST(Format, NonFiniteValues) {
  const Format f(Region::from_tag("ar-EG"));
  EXPECT_EQ(f.number(-std::numeric_limits<double>::infinity(), 2), "-\u221E");
  EXPECT_EQ(f.number(std::numeric_limits<double>::infinity(), 2), "\u221E");
  EXPECT_EQ(f.number(std::nan(""), 2), "NaN");
}

// Rounding works on the value the double really holds, so only a true tie goes to the even digit.
// 0.125 is exact in binary and ties to 0.12, while -1.5 ties to -2. Missing decimals are padded
// with zeros, and infinity has no decimal text.
TEST(ToDecimal, RoundsTheExactBinaryValue) {
  EXPECT_EQ(to_decimal(0.125, 2), "0.12");  // exactly half: to even
  EXPECT_EQ(to_decimal(2.675, 2), "2.67");  // 2.67499999… in binary
  EXPECT_EQ(to_decimal(-1.5, 0), "-2");
  EXPECT_EQ(to_decimal(3, 3), "3.000");
  EXPECT_EQ(to_decimal(std::numeric_limits<double>::infinity(), 1), std::nullopt);
}

}  // namespace
}  // namespace kiln_i18n::format
