#pragma once

#include <string>

#include "skerrydownloadmanager/themeicons/set.hpp"

namespace themeicons_test {

// The bytes of a picture as text, to compare an SVG with what was written.
inline std::string text_of(const skerrydownloadmanager::themeicons::Bytes& bytes) {
  return {bytes->begin(), bytes->end()};
}

}  // namespace themeicons_test
