#pragma once
// Hexadecimal digits of either case, read the same way wherever the system reads them.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kiln_text {

// The digit's value, or -1 for any other byte.
constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two digits a byte, nothing else: an odd count or any other byte gives none.
std::optional<std::vector<std::uint8_t>> bytes_from_hex(std::string_view text);

}  // namespace kiln_text
