#pragma once
// UTF-8 to code points and back; bad bytes become U+FFFD.

#include <string>
#include <string_view>
#include <vector>

namespace tk::text {

std::u32string decode_utf8(std::string_view s);
void append_utf8(std::string& out, char32_t c);

}  // namespace tk::text
