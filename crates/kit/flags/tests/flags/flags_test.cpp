/*
 * Ties the language table to the flag set, so that a language added without a picture fails here.
 */
#include "skerrydownloadmanager/flags/flags.hpp"

#include <gtest/gtest.h>

#include <string>

#include "skerrydownloadmanager/i18n/languages.hpp"

namespace {

namespace flags = skerrydownloadmanager::flags;

TEST(Flags, EveryLanguageOfTheTableHasItsFlagAsSvg) {
  for (const auto& row : skerrydownloadmanager::i18n::languages_table()) {
    SCOPED_TRACE(std::string(row.code));
    const auto bytes = flags::svg(row.flag);
    // A missing flag ends the test at once; the trace then names that language's code.
    ASSERT_FALSE(bytes.empty());
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    EXPECT_NE(text.find("<svg"), std::string_view::npos);
  }
  EXPECT_TRUE(flags::svg("zz").empty());
  EXPECT_TRUE(flags::svg("").empty());
}

}  // namespace
