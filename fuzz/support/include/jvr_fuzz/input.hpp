#pragma once
// The fuzz input as the readers take it: text, or several texts one input holds.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace jvr_fuzz {

// The input as text; the bytes stay the fuzzer's.
inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return size == 0 ? std::string_view{}
                   : std::string_view(reinterpret_cast<const char*>(data), size);
}

// The text before the first line break and the text after it (empty when there is none), so
// that one input carries an address and the answer read against it.
inline std::pair<std::string_view, std::string_view> first_line(std::string_view text) {
  const auto end = text.find('\n');
  if (end == std::string_view::npos) return {text, std::string_view{}};
  return {text.substr(0, end), text.substr(end + 1)};
}

}  // namespace jvr_fuzz
