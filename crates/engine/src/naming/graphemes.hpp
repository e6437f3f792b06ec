#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace jvr_engine::naming {

// The extended grapheme cluster boundaries of the text, as code point offsets in increasing
// order from 0 to its size (only 0 for an empty text).
std::vector<std::size_t> grapheme_boundaries(std::u32string_view text);

}  // namespace jvr_engine::naming
