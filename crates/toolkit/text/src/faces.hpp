#pragma once
// Open faces: FreeType for outlines and bitmaps, HarfBuzz for shaping, one per font data.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "jvr_toolkit/text/font.hpp"

namespace tk::text {

struct Face {
  FontData data;
  FT_Face ft = nullptr;
  hb_font_t* hb = nullptr;
  float units_per_em = 1000;
  float ascender = 0;  // design units
  float descender = 0;
  float line_height = 0;
  ~Face();
  bool has(char32_t c) const { return FT_Get_Char_Index(ft, c) != 0; }
};

// Faces by index; an index once given stays valid for the life of the set.
class FaceSet {
 public:
  FaceSet();
  ~FaceSet();
  FaceSet(const FaceSet&) = delete;
  FaceSet& operator=(const FaceSet&) = delete;

  // The index of the face for the data, opened on first use; none when it does not open.
  std::optional<std::uint16_t> open(const FontData& data);
  Face& at(std::uint16_t index) { return *faces_[index]; }
  FT_Library library() const { return lib_; }

 private:
  FT_Library lib_ = nullptr;
  std::vector<std::unique_ptr<Face>> faces_;
};

}  // namespace tk::text
