#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace naming_test {

// `piece` written `n` times, for names near and past the length limits.
inline std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i)
    out += piece;
  return out;
}

}  // namespace naming_test
