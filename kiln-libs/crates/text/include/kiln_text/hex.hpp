#pragma once
// Hexadecimal digits of either case, read the same way wherever the system reads them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

// Digests and tokens are written in lower case, percent escapes in upper case.
enum class HexCase { lower, upper };

// The digit of a value below 16.
constexpr char hex_digit(unsigned value, HexCase letters = HexCase::lower) {
  return "0123456789abcdef0123456789ABCDEF"[(value & 0xF) + (letters == HexCase::upper ? 16 : 0)];
}

// The byte's two digits, appended to `out`.
inline void append_hex(std::string& out, std::uint8_t byte, HexCase letters = HexCase::lower) {
  out.push_back(hex_digit(static_cast<unsigned>(byte) >> 4, letters));
  out.push_back(hex_digit(byte, letters));
}

// Two digits a byte.
std::string hex_from_bytes(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::lower);

}  // namespace kiln_text
