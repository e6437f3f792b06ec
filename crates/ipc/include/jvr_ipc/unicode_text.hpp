#pragma once
// Text helpers for texts typed by users or sent by browsers: Unicode white space and code
// points. Shared with the browser host.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_ipc::detail {

// The code point at `pos` and its length in bytes; a byte that starts no valid UTF-8
// sequence reads as itself, one byte long, so broken text never stops a scan.
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 1;
};
CodePoint code_point_at(std::string_view s, std::size_t pos);

// Unicode's White_Space property.
bool is_white_space(char32_t c);

std::string_view trim(std::string_view s);
// The non-empty runs between white space.
std::vector<std::string_view> words(std::string_view s);

}  // namespace jvr_ipc::detail
