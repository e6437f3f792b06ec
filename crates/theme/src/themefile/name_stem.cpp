// A theme's name as a file-name stem: letters and digits of any script, lower-cased.

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "skerrydownloadmanager/theme/themefile.hpp"

namespace skerrydownloadmanager::themefile {

namespace {

// Besides decimal digits, the letter-number and other-number classes pass, so signs such as Ⅳ and
// ½ stay in a stem.
bool letter_or_digit(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

std::string name_stem(std::string_view name) {
  std::string out;
  bool any = false;
  bool dash = false;
  const auto* p = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto n = static_cast<std::int32_t>(name.size());
  for (std::int32_t i = 0; i < n;) {
    UChar32 c;
    // U8_NEXT moves i past the sequence and leaves c negative for ill-formed bytes, which then
    // count as a separator.
    U8_NEXT(p, i, n, c);
    const bool keep = c >= 0 && (c == '_' || letter_or_digit(c));
    if (!keep) {
      // The dash is only noted here and written before the next kept character, so "--Dark--"
      // gives "dark" with no dash at either end.
      dash = !out.empty();
      continue;
    }
    if (dash) out += '-';
    dash = false;
    if (c != '_') any = true;
    // The root locale keeps the stem independent of the user's language.
    icu::UnicodeString(c).toLower(icu::Locale::getRoot()).toUTF8String(out);
  }
  // Underscores are kept but do not count as content, so "___" gives an empty stem.
  return any ? out : std::string();
}

}  // namespace skerrydownloadmanager::themefile
