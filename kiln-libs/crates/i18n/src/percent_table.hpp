#pragma once

#include <string_view>

namespace kiln_i18n::format {

struct PercentPattern {
  std::string_view prefix;
  std::string_view suffix;
};

// The percent pattern of a tag, trying shorter tags until one matches; "%" alone at last.
PercentPattern percent_pattern(std::string_view tag, bool ascii_digits);

}  // namespace kiln_i18n::format
