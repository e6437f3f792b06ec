/*
 * Turns an armored OpenPGP block into its bytes, and passes input that is already binary through
 * as a copy. unarmor works on the lines from armor_lines: it finds the begin line for the label,
 * skips the headers, gathers the base64 up to the end line and compares the checksum if there is
 * one. A step that fails gives nullopt.
 */
#include <string>
#include <string_view>
#include <vector>

#include "jvr_tools/openpgp.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/base64.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_tools::openpgp {
namespace {

std::vector<std::string_view> armor_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (true) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    // Trailing blanks go, so a marker line followed by spaces still matches exactly and a line of
    // blanks counts as empty.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::uint32_t crc24(Bytes bytes) {
  std::uint32_t crc = 0xB704CE;
  for (const std::uint8_t byte : bytes) {
    // Each byte enters at the top of the 24-bit register. A bit shifted out into position 24
    // triggers the polynomial, which also clears that bit.
    crc ^= static_cast<std::uint32_t>(byte) << 16;
    for (int bit = 0; bit < 8; ++bit) {
      crc <<= 1;
      if ((crc & 0x1000000) != 0) crc ^= 0x1864CFB;
    }
  }
  return crc & 0xFFFFFF;
}

std::optional<std::vector<std::uint8_t>> unarmor(Bytes input, std::string_view label) {
  // An OpenPGP packet header has its top bit set and ASCII armor does not, so the first byte tells
  // them apart.
  if (!input.empty() && (input[0] & 0x80) != 0) {
    return std::vector<std::uint8_t>(input.begin(), input.end());
  }
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  if (!kiln_text::valid_utf8(text)) return std::nullopt;
  const std::string begin = "-----BEGIN PGP " + std::string(label) + "-----";
  const std::string end = "-----END PGP " + std::string(label) + "-----";
  const auto lines = armor_lines(text);
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != begin)
    ++at;
  if (at == lines.size()) return std::nullopt;
  ++at;
  for (; at < lines.size() && !lines[at].empty(); ++at) {
    // Until the empty line, each line must look like a header with ": " in it.
    if (lines[at].find(": ") == std::string_view::npos) return std::nullopt;
  }
  if (at == lines.size()) return std::nullopt;
  ++at;
  std::string base64;
  std::optional<std::vector<std::uint8_t>> checksum;
  bool ended = false;
  for (; at < lines.size(); ++at) {
    const std::string_view line = lines[at];
    if (line == end) {
      ended = true;
      break;
    }
    if (line.starts_with('=')) {
      checksum = kiln_text::base64_decode(line.substr(1));
      if (!checksum || checksum->size() != 3) return std::nullopt;
      // The checksum must be the last line before the end marker.
      if (at + 1 >= lines.size() || lines[at + 1] != end) return std::nullopt;
      ended = true;
      break;
    }
    base64 += line;
  }
  if (!ended) return std::nullopt;
  auto decoded = kiln_text::base64_decode(base64);
  if (!decoded) return std::nullopt;
  if (checksum) {
    const std::uint32_t given = (static_cast<std::uint32_t>((*checksum)[0]) << 16) |
                                (static_cast<std::uint32_t>((*checksum)[1]) << 8) | (*checksum)[2];
    if (crc24(*decoded) != given) return std::nullopt;
  }
  return decoded;
}

}  // namespace jvr_tools::openpgp
