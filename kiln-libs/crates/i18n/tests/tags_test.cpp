/*
 * Checks candidates(), which turns a locale name into lower-case catalog codes from most to least
 * specific, and is_region(), which tells a region part from a script or variant.
 */
#include "kiln_i18n/tags.hpp"

#include <gtest/gtest.h>

namespace kiln_i18n {
namespace {

// The list stops before the bare language when that would mean another script: uz-AF implies
// Arabic script and ends at uz-arab, while az-Latn-AZ goes on to az.
TEST(Candidates, BestFirst) {
  using V = std::vector<std::string>;
  struct Case {
    const char* tag;
    V want;
  } const cases[] = {
      {"sr_RS@latin", {"sr-latn-rs", "sr-latn"}},
      {"az-Latn-AZ", {"az-latn-az", "az-latn", "az"}},
      {"uz-AF", {"uz-af", "uz-arab-af", "uz-arab"}},
      {"zh", {"zh-hans", "zh"}},
      {"zh-TW", {"zh-tw", "zh-hant", "zh"}},
      {"zh-Hant-CN", {"zh-hant-cn", "zh-hant"}},
      {"pt", {"pt", "pt-br"}},
      {"pt-BR", {"pt-br", "pt"}},
      {"de-DE.UTF-8", {"de-de", "de"}},
      {"ku-Arab-IQ", {"ku-arab-iq", "ku-arab"}},
      {"sr-ME", {"sr-me", "sr-latn-me", "sr-latn"}},
      {"-", {}},
      {"  ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(candidates(c.tag), c.want);
  }
}

TEST(IsRegion, TwoLettersOrThreeDigits) {
  EXPECT_TRUE(is_region("mx"));
  EXPECT_TRUE(is_region("419"));
  EXPECT_FALSE(is_region("latn"));
  EXPECT_FALSE(is_region("valencia"));
  EXPECT_FALSE(is_region("m1"));
}

}  // namespace
}  // namespace kiln_i18n
