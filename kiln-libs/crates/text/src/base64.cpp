/*
 * Base64 in the alphabet with + and /, three bytes to four characters. Encoding pads the last
 * group with =. Decoding is strict: one wrong character, misplaced = or incomplete group gives
 * nullopt, with no partial result.
 */
#include "kiln_text/base64.hpp"

namespace kiln_text {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int value_of(char c) {
  const auto at = kAlphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    // The group sits in the low 24 bits, first byte on top, and missing bytes stay zero. The
    // single byte 0x4D gives 0x4D0000, whose first two digits are 19 and 16: "TQ==".
    std::uint32_t v = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (n > 1) v |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (n > 2) v |= bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    out += n > 2 ? kAlphabet[v & 63] : '=';
  }
  return out;
}

std::string base64_encode(std::string_view bytes) {
  return base64_encode(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // A third = counts only when the fourth is one too. In "TQ=x" pad stays 0, and value_of then
    // refuses the =.
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
    int v[4];
    // Only the first 4 - pad entries of v are set, so the code below must test pad before it reads
    // v[2] or v[3].
    for (int k = 0; k < 4 - pad; ++k) {
      v[k] = value_of(text[i + k]);
      if (v[k] < 0) return std::nullopt;
    }
    // Canonical: the bits the padding drops are zero.
    if (pad == 1 && (v[2] & 3) != 0) return std::nullopt;
    // "TR==" is refused: R is 17, and 17 & 15 leaves 1. Only "TQ==" decodes to 0x4D.
    if (pad == 2 && (v[1] & 15) != 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>((v[0] << 2) | (v[1] >> 4)));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(((v[1] & 15) << 4) | (v[2] >> 2)));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(((v[2] & 3) << 6) | v[3]));
  }
  return out;
}

}  // namespace kiln_text
