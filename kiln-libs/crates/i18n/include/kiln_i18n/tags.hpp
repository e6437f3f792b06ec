#pragma once
// Locale tags: the candidate language codes a tag stands for.

#include <string>
#include <string_view>
#include <vector>

namespace kiln_i18n {

// Exactly two ASCII letters or exactly three ASCII digits.
bool is_region(std::string_view subtag);

// The codes to try for a locale tag ("sr_RS@latin" → sr-latn-rs, sr-latn), best first.
std::vector<std::string> candidates(std::string_view tag);

}  // namespace kiln_i18n
