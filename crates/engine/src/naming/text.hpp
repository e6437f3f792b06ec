#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace jvr_engine::naming {

// UTF-8 read as code points; each maximal invalid subpart becomes one U+FFFD.
std::u32string decode(std::string_view utf8);
std::string encode(std::u32string_view text);

std::size_t utf8_length(char32_t c);
std::size_t utf8_length(std::u32string_view text);
std::size_t utf16_length(std::u32string_view text);

}  // namespace jvr_engine::naming
