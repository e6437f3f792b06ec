#pragma once
// Catalogs carried inside a program: one brotli stream holding every catalog text one after
// another, and a slice table of (code, start byte, end byte) into the unpacked text.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kiln_i18n/i18n.hpp"

namespace kiln_i18n::pack {

struct Slice {
  std::string_view code;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// The whole unpacked text, or the reason it could not be unpacked (a corrupt stream or text
// that is not UTF-8).
std::expected<std::string, std::string> unpack(std::span<const std::uint8_t> stream);

// One catalog per slice that lies within the text, in order, on character boundaries.
std::vector<Catalog> slice(std::string_view text, std::span<const Slice> slices);

}  // namespace kiln_i18n::pack
