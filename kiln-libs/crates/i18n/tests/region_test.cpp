/*
 * Checks how a Region is made, from a locale name by from_tag() and from the system's settings by
 * read_system(). Both give a tag plus optional separator overrides, where an unset decimal and the
 * Locale group kind mean that the locale decides.
 */
#include "kiln_i18n/region.hpp"

#include <gtest/gtest.h>

namespace kiln_i18n::region {
namespace {

// POSIX names lose their encoding, and a modifier counts only where it names a script or a
// keyword: @latin becomes Latn, @valencia is dropped. Unusable names become en-US.
TEST(Region, FromLocaleNames) {
  struct Case {
    const char* name;
    std::string tag;
    bool c_locale;
  } const cases[] = {
      {"en_US.UTF-8@euro", "en-US", false},
      {"sr_RS@latin", "sr-Latn-RS", false},
      {"en-u-rg-dezzzz", "en-DE", false},
      {"ar-EG-u-nu-latn", "ar-EG-u-nu-latn", false},
      {"de_CH.UTF-8", "de-CH", false},
      {"en", "en-US", false},
      {"x", "en-US", false},
      {"", "en-US", false},
      {"zh-hant-tw", "zh-Hant-TW", false},
      {"es-419", "es-419", false},
      {"ca_ES.UTF-8@valencia", "ca-ES", false},
      {"ar@numbers=arab", "ar-u-nu-arab", false},
      {"C", "en-US", true},
      {"POSIX.UTF-8", "en-US", true},
      {"c.utf8", "en-US", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Region r = Region::from_tag(c.name);
    EXPECT_EQ(r.tag, c.tag);
    // The C locale has no tag of its own, so it is en-US with a fixed "." and grouping off, which
    // gives 1234567.5.
    if (c.c_locale) {
      EXPECT_EQ(r.decimal, ".");
      EXPECT_EQ(r.group.kind, Group::Kind::None);
    } else {
      EXPECT_EQ(r.decimal, std::nullopt);
      EXPECT_EQ(r.group.kind, Group::Kind::Locale);
    }
  }
}

// An empty thousand separator is a choice and turns grouping off, while one of two characters is
// unusable and leaves the locale's own. With the first field false, the other settings are ignored
// even when filled in.
TEST(Region, SystemSettingsOverrideSeparators) {
  SystemFacts facts{true, "de-CH", ".", "'", {}};
  Region r = read_system(facts);
  EXPECT_EQ(r.tag, "de-CH");
  EXPECT_EQ(r.decimal, ".");
  EXPECT_EQ(r.group, (Group{Group::Kind::Given, "'"}));

  facts.thousand = "";
  EXPECT_EQ(read_system(facts).group.kind, Group::Kind::None);
  facts.thousand = "ab";
  facts.decimal = ",,";
  r = read_system(facts);
  EXPECT_EQ(r.group.kind, Group::Kind::Locale);
  EXPECT_EQ(r.decimal, std::nullopt);

  // Without readable settings the first preferred language names the region, bare.
  const SystemFacts closed{false, "de-CH", ".", "'", {"fr-CA", "en"}};
  EXPECT_EQ(read_system(closed), Region::from_tag("fr-CA"));
  EXPECT_EQ(read_system(SystemFacts{}), Region{});
}

}  // namespace
}  // namespace kiln_i18n::region
