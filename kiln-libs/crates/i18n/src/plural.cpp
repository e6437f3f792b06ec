/*
 * Picks plural categories through ICU. Plural::for_code turns a language tag into a locale id,
 * checks that the plural data has an entry for it, loads the rules and records which categories
 * whole numbers reach; category then answers for one number with those rules. Keywords from ICU
 * become Category values in one place, from_keyword.
 */
#include "kiln_i18n/plural.hpp"

#include <algorithm>
#include <string>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/ures.h>

namespace kiln_i18n {
namespace {

Category from_keyword(const icu::UnicodeString& k) {
  if (k == u"zero") return Category::Zero;
  if (k == u"one") return Category::One;
  if (k == u"two") return Category::Two;
  if (k == u"few") return Category::Few;
  if (k == u"many") return Category::Many;
  return Category::Other;
}

// Whether the plural data lists rules of its own for a locale id; ICU would otherwise hand
// out the root rules, which know only "other".
bool has_rules(const std::string& id) {
  // One status runs through the three calls: ICU functions return at once when it already holds a
  // failure, so a single test at the end covers them. Closing a null bundle does nothing.
  UErrorCode status = U_ZERO_ERROR;
  UResourceBundle* plurals = ures_openDirect(nullptr, "plurals", &status);
  UResourceBundle* locales = ures_getByKey(plurals, "locales", nullptr, &status);
  UResourceBundle* entry = ures_getByKey(locales, id.c_str(), nullptr, &status);
  const bool found = U_SUCCESS(status);
  ures_close(entry);
  ures_close(locales);
  ures_close(plurals);
  return found;
}

}  // namespace

std::string_view to_string(Category c) {
  // Must follow the order that rank gives, since rank is the index.
  static constexpr std::string_view kNames[] = {"zero", "one", "two", "few", "many", "other"};
  return kNames[rank(c)];
}

std::optional<Plural> Plural::for_code(std::string_view code) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale tag = icu::Locale::forLanguageTag(
      icu::StringPiece(code.data(), static_cast<int32_t>(code.size())), status);
  if (U_FAILURE(status) || tag.isBogus() || std::string_view(tag.getLanguage()).empty()) {
    return std::nullopt;
  }
  std::string id = tag.getLanguage();
  // European Portuguese rules have an id of their own: pt-AO and bare pt use pt_PT, pt-BR stays
  // pt. For other languages the region is dropped, de-AT becoming de.
  if (id == "pt" && std::string_view(tag.getCountry()) != "BR") id = "pt_PT";
  if (!has_rules(id)) return std::nullopt;
  std::unique_ptr<icu::PluralRules> rules(
      icu::PluralRules::forLocale(icu::Locale(id.c_str()), status));
  if (U_FAILURE(status) || !rules) return std::nullopt;

  Plural plural;
  plural.rules_ = std::move(rules);
  // Tries the whole numbers 0 to 1000, so a category used only for fractions is not listed.
  for (int32_t n = 0; n <= 1000; ++n) {
    const Category c = from_keyword(plural.rules_->select(n));
    if (std::find(plural.categories_.begin(), plural.categories_.end(), c) ==
        plural.categories_.end()) {
      plural.categories_.push_back(c);
    }
  }
  std::sort(plural.categories_.begin(), plural.categories_.end());
  return plural;
}

Category Plural::category(std::uint64_t n) const {
  // A double holds whole numbers exactly up to 2^53.
  return from_keyword(rules_->select(static_cast<double>(n)));
}

}  // namespace kiln_i18n
