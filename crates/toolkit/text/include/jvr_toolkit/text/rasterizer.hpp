#pragma once
// The glyph-rasterizer hook: asked first for each glyph of one character; it answers a
// finished coverage image or declines and leaves the glyph to the layer's own rendering.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tk::text {

// Both hint glyphs in height only. Classic: whole-pixel positions, gamma 1.0. Smooth:
// fractional positions, gamma 1.8.
enum class Mode : std::uint8_t { Classic, Smooth };

// The coverage after the mode's gamma curve: round((a / 255)^γ × 255).
std::uint8_t apply_mode(std::uint8_t coverage, Mode mode);

struct GlyphRequest {
  std::string text;    // one character, as UTF-8
  std::string family;  // kProportional, kMonospace or a family's own name
  float size = 0;      // pixels
  float subpixel = 0;  // horizontal offset in pixels
};

struct GlyphImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // the coverage in all four bytes, rows from the top
  float size_x = 0;
  float size_y = 0;
  float left = 0;  // offset of the image from the glyph's origin on the baseline
  float top = 0;   // negative: above the baseline
  bool flag = false;
  float advance = 0;
};

class GlyphRasterizer {
 public:
  virtual ~GlyphRasterizer() = default;
  virtual std::string_view name() const = 0;
  virtual std::optional<GlyphImage> rasterize(const GlyphRequest& request) = 0;
};

}  // namespace tk::text
