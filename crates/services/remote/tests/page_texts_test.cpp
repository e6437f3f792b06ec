// The remote-control page's texts over a catalog set holding German and Hebrew.
#include <gtest/gtest.h>

#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/remote/page_texts.hpp"

namespace {

using skerrydownloadmanager::remote::page_texts;

TEST(PageTexts, TheFirstListedLanguageWithACatalogDecidesElseTheCurrentOne) {
  const std::string german =
      "\tCancel\tAbbrechen\n"
      "unit\t{n} KB\t{n} kB\n";
  const std::string hebrew = "\tCancel\t\u05D1\u05D9\u05D8\u05D5\u05DC\n";
  const kiln_i18n::I18n store{{{"de", german}, {"he", hebrew}}, {}};
  const auto de = store.from_code("de").value();
  struct Case {
    std::string asked;
    kiln_i18n::Lang current;
    std::string lang;
    bool rtl;
    std::string cancel;
  };
  const std::vector<Case> cases{
      {"de-CH;q=0.9,de;q=0.8,en", kiln_i18n::kEnglish, "de", false, "Abbrechen"},
      {" ;q=1 , xx, he-IL", kiln_i18n::kEnglish, "he", true, "\u05D1\u05D9\u05D8\u05D5\u05DC"},
      {"", de, "de", false, "Abbrechen"},
      {"fr, xx", kiln_i18n::kEnglish, "en", false, "Cancel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    const auto page = page_texts(store, c.current, c.asked);
    EXPECT_EQ(page.lang, c.lang);
    EXPECT_EQ(page.rtl, c.rtl);
    EXPECT_EQ(page.texts.size(), 62u);
    EXPECT_EQ(page.texts.at("Cancel"), c.cancel);
    // Placeholders stay for the page to fill.
    EXPECT_EQ(page.texts.at("Wrong code. Tries left: {n}"), "Wrong code. Tries left: {n}");
  }
  EXPECT_EQ(page_texts(store, de, "de").texts.at("unit:{n} KB"), "{n} kB");
  EXPECT_EQ(page_texts(store, de, "en").texts.at("unit:{n} KB"), "{n} KB");
}

// Every page text stands in the program's English catalog, so it is translated like the
// rest of the interface.
TEST(PageTexts, EveryKeyIsInTheProgramsCatalog) {
  const std::string english = jvr_test::read_file(std::filesystem::path(JVR_APP_TEST_DATA) / ".." /
                                                  ".." / ".." / "i18n" / "catalogs" / "en.tsv");
  // Read as if it were a translation, so that its rows can be looked up.
  const kiln_i18n::I18n store{{{"de", english}}, {}};
  const auto as = store.from_code("de").value();
  const auto page = page_texts(store, kiln_i18n::kEnglish, "en");
  ASSERT_EQ(page.texts.size(), 62u);
  for (const auto& [key, text] : page.texts) {
    SCOPED_TRACE(key);
    const bool unit = key.starts_with("unit:");
    const std::string_view source = unit ? std::string_view(key).substr(5) : std::string_view(key);
    EXPECT_EQ(store.find(as, {kiln_i18n::Key{unit ? "unit" : "", source}}), source);
  }
}

}  // namespace
