#pragma once
// Letter case by the Unicode rules, for comparing and sorting texts without regard to it.

#include <string>
#include <string_view>

namespace kiln_i18n {

// Full lower-casing of UTF-8 text, the same in every language.
std::string unicode_lower(std::string_view text);

}  // namespace kiln_i18n
