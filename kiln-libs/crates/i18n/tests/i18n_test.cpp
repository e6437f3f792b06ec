/*
 * Exercises the I18n store from building it to looking texts up, on small catalogs written in the
 * file. Codes become Lang handles through from_code() or match_tag(), and look-ups then walk that
 * language's chain of catalogs and fall back to the source text. Faults in the catalog list are
 * known once the store is built, whereas faults in a catalog's rows are reported through the
 * warning callback on first use. The fixture holds what the callbacks read and write, so a test
 * can set preferred languages and count warnings.
 */
#include "kiln_i18n/i18n.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kiln_i18n {
namespace {

// A row is context, source and translation, parted by tabs; an empty first column means no
// context. In an @plural row, both source and translation hold their forms parted by "|".
const std::string kEs =
    "\tFile\tArchivo\n"
    "\tOpen\tAbrir\n"
    "menu\tClose\tC&errar\n"
    "@plural\t{n} file|{n} files\t{n} archivo|{n} archivos\n";
// "Open" and the plural row are absent, so for es-mx they have to come from es.
const std::string kEsMx =
    "\tFile\tArchivo (MX)\n"
    "\tClose\tCerrar (MX)\n";
// The second row has four columns where three are expected, so it is skipped, "line two" stays
// untranslated and one warning is due.
const std::string kPl =
    "@plural\t{n} file|{n} files\t{n} plik|{n} pliki|{n} plik\u00F3w\n"
    "\tline two\tbad\trow\n";
// Arabic has six forms, in the order zero, one, two, few, many, other; each begins with a
// different letter so that a wrong pick shows.
const std::string kAr = "@plural\t{n} file|{n} files\tz {n}|o {n}|t {n}|f {n}|m {n}|x {n}\n";
const std::string kFr = "@plural\t{n} file|{n} files\t{n} fichier|{n} fichiers\n";
const std::string kXx = "\tFile\tXfile\n@plural\t{n} file|{n} files\tx {n}\n";

// The store's callbacks capture this and use warnings and preferred, so both are declared before
// the store: they are built first and destroyed last. GoogleTest makes a new fixture for each
// test, so neither warnings nor the remembered system language carry over.
struct Store : ::testing::Test {
  std::vector<std::string> warnings;
  std::vector<std::string> preferred;
  I18n store{{{"es", kEs},
              {"es-MX", kEsMx},
              {"pl", kPl},
              {"ar", kAr},
              {"fr", kFr},
              {"xx", kXx},
              {"en", kEs},
              {"pseudo", kEs},
              {"ES", kEs},
              {"nb", ""},
              {"sr-latn", ""},
              {"zh-hant", ""},
              {"pt", ""},
              {"pt-br", ""},
              {"ca-es-valencia", ""},
              {"ca", ""}},
             [this] { return preferred; },
             [this](std::string_view w) { warnings.emplace_back(w); }};

  // value() throws for an unknown code, so a mistyped code fails the test instead of quietly
  // standing for English.
  Lang lang(std::string_view code) { return store.from_code(code).value(); }
};

// Codes are compared without regard to case, so "ES" repeats "es" and the first catalog stays.
// Sixteen catalogs less the three skipped leave 13; size() counts two more, of which languages()
// lists only English. A language without plural rules, such as xx, is noted but kept.
TEST_F(Store, SkipsReservedAndRepeatedCodesAndNotesMissingRules) {
  const std::vector<std::string> problems = {
      "xx: no plural rules; plurals show in English",
      "en: reserved or embedded twice; skipped",
      "pseudo: reserved or embedded twice; skipped",
      "es: reserved or embedded twice; skipped",
  };
  EXPECT_EQ(store.problems(), problems);
  EXPECT_EQ(store.size(), 2u + 13u);
  EXPECT_EQ(store.locale(lang("es-mx"))->code(), "es-mx");
  EXPECT_EQ(store.from_code("pseudo"), std::nullopt);
  EXPECT_EQ(store.from_code("EN"), kEnglish);
}

// A code falls back to its parent only when the part cut off is a region. That is why
// ca-es-valencia stands alone although the store holds a ca catalog, while es-mx leads on to es.
TEST_F(Store, ChainsFollowRegionParentsOnly) {
  EXPECT_EQ(store.locale(lang("es-mx"))->chain(), (std::vector<Lang>{lang("es-mx"), lang("es")}));
  EXPECT_EQ(store.locale(lang("pt-br"))->chain(), (std::vector<Lang>{lang("pt-br"), lang("pt")}));
  EXPECT_EQ(store.locale(lang("sr-latn"))->chain(), (std::vector<Lang>{lang("sr-latn")}));
  EXPECT_EQ(store.locale(lang("ca-es-valencia"))->chain(),
            (std::vector<Lang>{lang("ca-es-valencia")}));
  EXPECT_TRUE(store.locale(kEnglish)->chain().empty());
}

// Both keys, with context and without, are tried in one catalog before the next catalog of the
// chain. An unknown context falls back to the context-free row, and a Lang out of range returns
// the source text.
TEST_F(Store, LookUpWalksTheChainBeforeTheKeys) {
  const Lang mx = lang("es-mx");
  EXPECT_EQ(store.t(mx, "File"), "Archivo (MX)");
  EXPECT_EQ(store.t(mx, "Open"), "Abrir");
  EXPECT_EQ(store.t(mx, "Missing"), "Missing");
  // es-mx's context-free row comes before es's "menu" row.
  EXPECT_EQ(store.tc(mx, "menu", "Close"), "Cerrar (MX)");
  EXPECT_EQ(store.tc(lang("es"), "menu", "Close"), "C&errar");
  EXPECT_EQ(store.tc(lang("es"), "toolbar", "File"), "Archivo");
  EXPECT_EQ(store.t(kEnglish, "File"), "File");
  EXPECT_EQ(store.t(Lang{999}, "File"), "File");
}

// The count picks a category, and the category picks a form. Polish 22 takes the few form as 2
// does. French one million would be many, but the row has only two forms, so the plural one is
// used. No value means the caller has no translated form: xx has a row but no rules, and English
// has no catalog.
TEST_F(Store, PluralFormsByTheLanguagesRules) {
  const std::string_view key = "{n} file|{n} files";
  struct Case {
    const char* code;
    std::uint64_t n;
    std::optional<std::string_view> want;
  } const cases[] = {
      {"pl", 1, "{n} plik"},
      {"pl", 2, "{n} pliki"},
      {"pl", 5, "{n} plik\u00F3w"},
      {"pl", 22, "{n} pliki"},
      {"ar", 0, "z {n}"},
      {"ar", 1, "o {n}"},
      {"ar", 2, "t {n}"},
      {"ar", 3, "f {n}"},
      {"ar", 11, "m {n}"},
      {"ar", 100, "x {n}"},
      {"fr", 1, "{n} fichier"},
      {"fr", 0, "{n} fichier"},
      {"fr", 1000000, "{n} fichiers"},
      {"es-mx", 2, "{n} archivos"},
      {"xx", 2, std::nullopt},
      {"en", 2, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.n));
    EXPECT_EQ(store.plural_form(lang(c.code), key, c.n), c.want);
  }
}

// Building the store parses no rows, so warnings starts empty. The second look-up finds the
// catalog already parsed and adds no second warning.
TEST_F(Store, CatalogProblemsAreWarnedOnFirstUse) {
  EXPECT_TRUE(warnings.empty());
  store.t(lang("pl"), "x");
  store.t(lang("pl"), "y");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "translation catalog: pl/app: line 2: 4 columns; expected 3; row skipped");
}

// All threads may reach the unparsed pl catalog together; the single warning shows that it was
// parsed once. Each also checks that it sees the finished result, since a half-built map could
// miss the plural row.
TEST_F(Store, FirstLookUpsFromManyThreadsParseOnce) {
  std::atomic<int> wrong{0};
  {
    // The jthreads join when the vector leaves this block, so wrong and warnings are read only
    // after every thread has ended.
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([&] {
        if (store.t(lang("pl"), "line two") != "line two") ++wrong;
        if (store.plural_form(lang("pl"), "{n} file|{n} files", 5) != "{n} plik\u00F3w") ++wrong;
      });
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(warnings.size(), 1u);
}

// A tag is tried from most to least specific, with a script filled in where the region implies
// one: zh-HK reaches zh-hant and sr-ME reaches sr-latn. No match gives no value rather than
// English, which lets system_lang() go on to the next preferred language.
TEST_F(Store, MatchTagAndSystemLanguage) {
  EXPECT_EQ(store.match_tag("C.UTF-8"), kEnglish);
  EXPECT_EQ(store.match_tag("POSIX"), kEnglish);
  EXPECT_EQ(store.match_tag("es-MX"), lang("es-mx"));
  EXPECT_EQ(store.match_tag("es-AR"), lang("es"));
  EXPECT_EQ(store.match_tag("pt-AO"), lang("pt"));
  EXPECT_EQ(store.match_tag("sr-ME"), lang("sr-latn"));
  EXPECT_EQ(store.match_tag("zh-HK"), lang("zh-hant"));
  EXPECT_EQ(store.match_tag("ca-ES-valencia"), lang("ca-es-valencia"));
  EXPECT_EQ(store.match_tag("no"), std::nullopt);
  EXPECT_EQ(store.match_tag("pseudo"), std::nullopt);
  EXPECT_EQ(store.match_tag(""), std::nullopt);

  // "no" matches nothing, and nb-NO then falls back to nb, so fr is not reached.
  preferred = {"no", "nb-NO", "fr"};
  EXPECT_EQ(store.system_lang(), lang("nb"));
  preferred = {"fr"};  // asked once only
  EXPECT_EQ(store.system_lang(), lang("nb"));
}

TEST_F(Store, SystemLanguageIsEnglishWhenNothingMatches) {
  preferred = {"ku-Arab-IQ"};
  EXPECT_EQ(store.system_lang(), kEnglish);
}

// The order is by code, not by the order of the catalogs given to the store; a shorter code
// precedes those it begins, as ca does ca-es-valencia.
TEST_F(Store, LanguagesInCodeOrderAfterEnglish) {
  std::vector<std::string> codes;
  for (const Lang l : store.languages())
    codes.push_back(store.locale(l)->code());
  const std::vector<std::string> want = {
      "en", "ar", "ca", "ca-es-valencia", "es",      "es-mx", "fr",
      "nb", "pl", "pt", "pt-br",          "sr-latn", "xx",    "zh-hant"};
  EXPECT_EQ(codes, want);
}

TEST_F(Store, Direction) {
  EXPECT_TRUE(store.rtl(lang("ar")));
  EXPECT_FALSE(store.rtl(lang("es")));
  EXPECT_FALSE(store.rtl(Lang{999}));
}

}  // namespace
}  // namespace kiln_i18n
