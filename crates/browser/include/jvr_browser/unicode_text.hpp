#pragma once
// Code points of texts typed by users or sent by browsers. Shared with the browser host.

#include <cstddef>
#include <string_view>

namespace jvr_browser::detail {

// The code point at `pos` and its length in bytes; a byte that starts no valid UTF-8
// sequence reads as itself, one byte long, so broken text never stops a scan.
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 1;
};
CodePoint code_point_at(std::string_view s, std::size_t pos);

}  // namespace jvr_browser::detail
