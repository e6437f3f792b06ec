#include "system_locale.hpp"

#include <gtest/gtest.h>

#include <map>

namespace skerrydownloadmanager::i18n {
namespace {

TEST(PreferredLanguages, FromTheLocaleVariables) {
  using Env = std::map<std::string, std::string>;
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    Env env;
    V want;
  } const cases[] = {
      {"nothing set", {}, {}},
      {"LANG alone", {{"LANG", "de_DE.UTF-8"}}, {"de_DE.UTF-8"}},
      {"LC_MESSAGES before LANG", {{"LANG", "de_DE"}, {"LC_MESSAGES", "fr_FR"}}, {"fr_FR"}},
      {"LC_ALL first", {{"LC_ALL", "pl_PL"}, {"LC_MESSAGES", "fr_FR"}}, {"pl_PL"}},
      {"empty LC_ALL is unset", {{"LC_ALL", ""}, {"LANG", "sv_SE"}}, {"sv_SE"}},
      {"LANGUAGE list first",
       {{"LANGUAGE", "no:nb_NO::en"}, {"LANG", "nb_NO.UTF-8"}},
       {"no", "nb_NO", "en", "nb_NO.UTF-8"}},
      {"LANGUAGE ignored under C", {{"LANGUAGE", "de"}, {"LANG", "C.UTF-8"}}, {"C.UTF-8"}},
      {"LANGUAGE ignored without a locale", {{"LANGUAGE", "de"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Env& env = c.env;
    const auto got = preferred_languages([&](const char* n) -> const char* {
      const auto it = env.find(n);
      return it == env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(got, c.want);
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::i18n
