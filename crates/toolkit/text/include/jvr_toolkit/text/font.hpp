#pragma once
// Fonts as the text layer knows them: a font file and a face in it, with its bytes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tk::text {

// One face of a font file; a collection (.ttc) holds several.
struct FontRef {
  std::filesystem::path file;
  unsigned face = 0;
  bool operator==(const FontRef&) const = default;
};

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A loaded font: where it came from and its bytes, shared by every definition that uses it.
struct FontData {
  FontRef ref;
  Bytes bytes;
  // Fallback copies draw with their own rendering option (see `Tweak`).
  bool fallback = false;
};

// Whether the bytes are a usable TrueType or OpenType font: the table directory parses and
// lies inside the data, "head", "hhea" and "cmap" parse and "maxp" is longer than 5 bytes.
bool is_usable_font(std::span<const std::uint8_t> bytes, unsigned face = 0);

// Reads a whole file; none when it cannot be read.
std::optional<Bytes> read_bytes(const std::filesystem::path& path);

}  // namespace tk::text
