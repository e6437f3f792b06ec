#pragma once
// Character helpers shared by the scanner's parts.

#include <cstddef>
#include <string>
#include <string_view>

namespace jvr_engine::html::detail {

// TAB, LF, FF, CR and SPACE.
bool is_ascii_space(char c);
// The Unicode White_Space property.
bool is_white_space(char32_t c);
// Byte length of the white-space character at that offset, 0 when there is none.
std::size_t white_space_at(std::string_view text, std::size_t at);

// The words between runs of white space, joined by single spaces.
std::string collapse_white_space(std::string_view text);
std::string_view trim_white_space(std::string_view text);

}  // namespace jvr_engine::html::detail
