#pragma once

#include <string>

namespace skerrydownloadmanager::i18n {

// The directional controls as UTF-8, to write expected texts with.
inline const std::string LRM = "\u200E", RLM = "\u200F", LRE = "\u202A", RLE = "\u202B",
                         PDF = "\u202C", LRI = "\u2066", FSI = "\u2068", PDI = "\u2069";

}  // namespace skerrydownloadmanager::i18n
