#pragma once
// Character helpers shared by the scanner's parts.

#include <cstddef>
#include <string>
#include <string_view>

namespace jvr_engine::html::detail {

// TAB, LF, FF, CR and SPACE.
bool is_ascii_space(char c);
// The words between runs of white space, joined by single spaces.
std::string collapse_white_space(std::string_view text);

}  // namespace jvr_engine::html::detail
