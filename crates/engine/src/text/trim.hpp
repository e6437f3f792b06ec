#pragma once
// Text helpers shared by the engine's modules.

#include <string_view>

namespace jvr_engine::text {

// The text without the ASCII white space (space, tab, CR, LF, FF, VT) at both ends.
inline std::string_view trim_ascii(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace jvr_engine::text
