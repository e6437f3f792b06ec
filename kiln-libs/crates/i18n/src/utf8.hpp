#pragma once
// Small UTF-8 walking helpers shared by the sources of this library.

#include <cstddef>
#include <string>
#include <string_view>

namespace kiln_i18n::utf8 {

// Decodes the character at `pos` and moves `pos` past it; a malformed sequence counts as one
// U+FFFD so that walking never stalls.
char32_t next(std::string_view text, std::size_t& pos);

void append(std::string& out, char32_t c);

bool is_ascii(std::string_view text);

}  // namespace kiln_i18n::utf8
