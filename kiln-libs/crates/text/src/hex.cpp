/*
 * Hex text to bytes and back, two digits a byte with the high one first; an odd length or one bad
 * digit discards the whole result.
 */
#include "kiln_text/hex.hpp"

namespace kiln_text {

std::optional<std::vector<std::uint8_t>> bytes_from_hex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = hex_value(text[i]);
    const int lo = hex_value(text[i + 1]);
    // Test both digits before combining them: "7A" gives 7 * 16 + 10 = 122.
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

std::string hex_from_bytes(std::span<const std::uint8_t> bytes, HexCase letters) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes)
    append_hex(out, b, letters);
  return out;
}

}  // namespace kiln_text
