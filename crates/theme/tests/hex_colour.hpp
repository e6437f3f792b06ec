#pragma once

#include "skerrydownloadmanager/theme/palette.hpp"

namespace theme_test {

// A colour the test writes as valid hex.
inline skerrydownloadmanager::palette::Colour hex(const char* text) {
  return *skerrydownloadmanager::palette::parse_hex(text);
}

}  // namespace theme_test
