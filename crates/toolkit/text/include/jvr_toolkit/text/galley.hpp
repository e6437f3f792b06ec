#pragma once
// Laid-out text: rows of glyphs in points.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jvr_toolkit/geometry.hpp"

namespace tk::text {

enum class Direction : std::uint8_t { Ltr, Rtl };

struct Glyph {
  char32_t ch = 0;     // the first character of the glyph's cluster
  float x = 0;         // left of the glyph's origin within its row
  float baseline = 0;  // from the top of its row
  float advance = 0;
  // What the painter needs: the face and glyph index, the family the rasterizer is asked
  // for, and whether the cluster is that one character alone.
  std::uint32_t index = 0;
  std::uint16_t face = 0;
  std::uint16_t family = 0;
  bool single = false;
};

struct Row {
  float y = 0;  // top of the row within the galley
  float height = 0;
  float width = 0;
  std::vector<Glyph> glyphs;  // in visual order, left to right
};

struct Galley {
  std::string text;
  std::vector<Row> rows;
  Vec2 size;
  float pixel_size = 0;  // the size the glyphs are rasterized at
  float pixels_per_point = 1;

  // The first row's top plus its first glyph's baseline; the row's top with no glyph.
  float first_baseline() const;

  // Shorter forms of the text that fit a width, as a caller cut them (`how` names the way of
  // cutting). Kept with the layout, so they go when it goes: a changed font or scale lays the
  // text out again with none kept. UI thread only, like the layer.
  struct Fitted {
    float width = 0;
    int how = 0;
    std::string text;
  };
  const std::string* fitted(float width, int how) const;
  void keep_fitted(float width, int how, std::string text) const;

 private:
  mutable std::vector<Fitted> fitted_;
};

using GalleyPtr = std::shared_ptr<const Galley>;

}  // namespace tk::text
