/*
 * Turns digest bytes into lowercase hexadecimal and strict Base64 text back into bytes. The two
 * directions keep no state, and a malformed text gives nullopt rather than the bytes decoded so
 * far.
 */
#include "verify/codec.hpp"

namespace jvr_engine::verify {
namespace {

int base64_digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0f];
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  const std::string_view digits = text.substr(0, text.size() - padding);
  std::vector<std::uint8_t> out;
  out.reserve(digits.size() * 3 / 4);
  std::uint32_t bits = 0;
  int held = 0;
  for (char c : digits) {
    const int d = base64_digit(c);
    if (d < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(d);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> held));
      // Only the bits not yet written out stay behind. For "/w==" the digits 63 and 48 make 4080
      // in 12 bits: 4080 >> 4 gives 255 and the four left are zero. "/x==" would leave 1 and be
      // refused.
      bits &= (1u << held) - 1;
    }
  }
  // Left-over bits are padding and must be zero, or two texts would decode alike.
  if (bits != 0) return std::nullopt;
  return out;
}

}  // namespace jvr_engine::verify
