/*
 * Lower-cases UTF-8 text through ICU with the root locale, so the result doesn't depend on the
 * user's language.
 */
#include "kiln_i18n/case.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace kiln_i18n {

std::string unicode_lower(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

}  // namespace kiln_i18n
