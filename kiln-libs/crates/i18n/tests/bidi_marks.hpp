#pragma once

#include <string>

namespace kiln_i18n {

// The directional controls as UTF-8, to write expected texts with.
inline const std::string LRE = "\u202A", RLE = "\u202B", PDF = "\u202C", LRI = "\u2066",
                         RLI = "\u2067", FSI = "\u2068", PDI = "\u2069";

}  // namespace kiln_i18n
