#pragma once

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tk::shell {

// A rectangle of whole pixels, top-down: [x0, x1) × [y0, y1).
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  // The pixels in both.
  PixelRect meet(const PixelRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

// Where a window's next picture can differ from the one it shows. A pixel's colour follows from
// the triangles over it in draw order, so the window is cut into tiles and each tile keeps a
// hash of the triangles whose box meets it, in order: a tile whose hash stayed is drawn alike.
class Damage {
 public:
  enum class Kind { none, part, all };
  struct Change {
    Kind kind = Kind::all;
    std::vector<PixelRect> parts;  // for `part`: a few rectangles that hold every changed tile
  };

  // Reads a frame's lists as a renderer with a framebuffer of this size would draw them (one
  // pixel per point, no offset); what is known of the last frame is then this one.
  Change next(const ImDrawData& data, std::uint32_t fill, int width, int height);
  // The window's picture is gone or unknown: the next change is the whole window.
  void forget() { known_ = false; }

  // The clip rectangle `c` as whole pixels, exactly as the OpenGL renderer turns it into a
  // scissor box in a framebuffer `height` pixels high.
  static PixelRect scissor_of(const ImVec4& c, int height);
  // The pixels a triangle can touch, a pixel wider on every side for the rasteriser's rounding;
  // empty for a coordinate that is not a number.
  static PixelRect box_of(const ImDrawVert* v[3]);

  static constexpr int kTileWidth = 64;
  static constexpr int kTileHeight = 16;
  static constexpr std::size_t kMostParts = 6;

 private:
  bool hash_tiles(const ImDrawData& data);
  std::vector<PixelRect> changed_parts() const;

  std::vector<std::uint64_t> last_, next_;
  int columns_ = 0, rows_ = 0;
  std::uint32_t fill_ = 0;
  int width_ = 0, height_ = 0;
  bool known_ = false;
};

}  // namespace tk::shell
